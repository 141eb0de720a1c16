// A deliberately plain model of what a run writes, to hold the real scanner against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xmi_fixture.h"

struct ModelSong {
  int64_t position;         // as the report line gives it
  int64_t reported_length;  // as the report line gives it
  fixture::Bytes file;      // the song file's bytes
  bool cut_short;
};

// Every song a run over `source` with that minimum writes, found byte by byte; with `all`
// (--all), those whose first chunk is EVNT or RBRN too.
std::vector<ModelSong> model_run(const fixture::Bytes& source, int64_t minimum, bool all = false);

// Runs the tool on an in-memory disk that hands out at most `max_read` bytes a read, and
// compares everything it does with the model. Empty when they agree; else the first difference.
std::string compare_with_model(const fixture::Bytes& source, int64_t minimum, size_t max_read,
                               bool all = false);
