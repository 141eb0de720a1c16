// The figures that decide how a source is scanned: the tool's own, or a test's small ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sngcut {

struct ScanTuning {
  // Large enough that a read costs little more than the copy it makes, small enough for the
  // block to stay in the CPU's cache between the read and the search.
  static constexpr size_t kDefaultBlockSize = size_t{1} << 20;

  size_t block_size = kDefaultBlockSize;
  // Smaller regular files are scanned by one thread: starting workers costs more than they save.
  int64_t parallel_minimum_size = int64_t{64} << 20;
  // The CPUs the automatic choice counts with; 0: as many as the process may use.
  int usable_cpus = 0;
  // Whether the workers keep the blocks they read for the copies of their songs. Without, as
  // where only one worker could be started, each song is read a second time.
  bool workers_keep_blocks = true;
};

}  // namespace sngcut
