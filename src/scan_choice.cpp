// The choice between the scanners.
#include "scan_choice.h"

#include <algorithm>

#include "parallel_scanner.h"
#include "platform.h"

namespace {

// Past this many workers the page cache's copies gain little, and each costs a buffer.
constexpr int kMaxAutomaticWorkers = 8;
// On one CPU the workers would only take turns; two already read a cached file at 0.6 times
// the time one thread takes, since the kernel's copies run on both.
constexpr int kMinimumCpus = 2;

}  // namespace

int scan_workers(int32_t threads, int64_t size, bool regular, const ScanTuning& tuning) {
  if (threads == 1 || !regular || size < 0 || size < tuning.parallel_minimum_size) return 1;
  if (threads > 1) return threads;
  const int cpus = tuning.usable_cpus > 0 ? tuning.usable_cpus : platform::usable_cpus();
  return cpus < kMinimumCpus ? 1 : std::min(cpus, kMaxAutomaticWorkers);
}

std::unique_ptr<SongScanner> make_scanner(Disk& disk, FileHandle source, int64_t size,
                                          const Options& options) {
  const ScanTuning& tuning = options.tuning;
  const bool regular = size >= 0 && disk.is_regular_file(source);
  const int workers = scan_workers(options.threads, size, regular, tuning);
  const MarkerSet markers = options.all ? MarkerSet::kAnyFirstChunk : MarkerSet::kTimbFirst;
  if (workers > 1 && tuning.block_size >= ParallelScanner::kMinimumBlockSize) {
    auto parallel =
        std::make_unique<ParallelScanner>(disk, source, size, options.minimum, markers, workers,
                                          tuning.block_size, tuning.workers_keep_blocks);
    if (parallel->started()) return parallel;
  }
  return std::make_unique<SequentialScanner>(disk, source, options.minimum, markers,
                                             tuning.block_size);
}
