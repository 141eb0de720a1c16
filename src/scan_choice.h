// Which scanner reads a source: workers in parallel for a large regular file where there are
// CPUs to run them, one thread for the rest.
#pragma once

#include <cstdint>
#include <memory>

#include "disk.h"
#include "options.h"
#include "scan_tuning.h"
#include "scanner.h"

// The workers of a source `size` bytes long, that is a regular file or not: what -T gave
// (`threads`), or with 0 as many as there are usable CPUs, up to a few. 1 means one thread.
int scan_workers(int32_t threads, int64_t size, bool regular, const ScanTuning& tuning);

// The scanner of `source` for the options. `size` is its size where it can be read at any
// offset from its start, or -1 where it must be read in order (a pipe, standard input).
std::unique_ptr<SongScanner> make_scanner(Disk& disk, FileHandle source, int64_t size,
                                          const Options& options);

// The scanner of bytes that can only be read in order, such as an archive member's.
std::unique_ptr<SongScanner> stream_scanner(ByteStream& source, const Options& options);
