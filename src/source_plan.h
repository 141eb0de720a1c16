// The sources of a run and where each one's songs go, settled before anything is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk.h"
#include "options.h"

struct Source {
  std::string path;           // to open, and as messages name it; "-" for standard input
  std::string named_after;    // the path its song files take their name from
  std::string output_folder;  // empty: beside the source
  int64_t size = -1;          // for the progress line; -1 where it is unknown
};

// The sources the operands stand for, in order: each operand, and with -r every regular file
// below a folder operand (symbolic links not followed), sorted by name folder by folder. With
// -o, a source's songs go into DIR, and those of a file found with -r into a folder below DIR:
// its path below the folder given. Returns what stands in the way (-r without -o, -o inside a
// folder being searched), or "" when nothing does.
std::string plan_sources(Disk& disk, const Options& options, std::vector<Source>* sources);
