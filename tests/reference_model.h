// A deliberately plain model of what a run writes, to hold the real scanner against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "find/scan_tuning.h"
#include "xmi_fixture.h"

namespace sngcut {

struct ModelSong {
  int64_t position;         // as the report line gives it
  int64_t reported_length;  // as the report line gives it
  fixture::Bytes file;      // the song file's bytes
  bool cut_short;
};

// Every song a run over `source` with that minimum writes, found byte by byte; with `all`
// (--all), those whose first chunk is EVNT or RBRN too. `held_back`, if given, is set to the
// number of songs the search met that were not longer than the minimum.
std::vector<ModelSong> model_run(const fixture::Bytes& source, int64_t minimum, bool all = false,
                                 uint64_t* held_back = nullptr);

// How the tool runs on the in-memory disk.
struct RunSetting {
  size_t max_read = SIZE_MAX;  // the most bytes a read hands out
  int workers = 1;             // 1: the sequential scan; more: a parallel one on any source
  size_t block_size = ScanTuning::kDefaultBlockSize;  // of the parallel scan
  bool unnamed_files = false;                         // whether the disk makes files with no name
  bool all = false;                                   // --all
};

// Runs the tool as `setting` says and compares everything it does with the model. Empty when
// they agree; else the first difference.
std::string compare_with_model(const fixture::Bytes& source, int64_t minimum,
                               const RunSetting& setting);

}  // namespace sngcut
