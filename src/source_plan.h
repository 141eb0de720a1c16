// The sources of a run and where each one's songs go, settled before anything is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "disk.h"
#include "options.h"

struct Source {
  std::string path;                      // to open, and as messages name it; "-" for standard input
  std::string named_after;               // the path its song files take their name from
  std::string output_folder;             // empty: beside the source
  int64_t size = -1;                     // for the progress line; -1 where it is unknown
  SourceKind kind = SourceKind::kPlain;  // an archive is a folder of its members
  // Why the source could not be opened or read to tell what it is: its failure when searched.
  RunFailure unread = RunFailure::kNone;
  int unread_error = 0;
};

// The sources the operands stand for, in order: each operand, and with -r every regular file
// below a folder operand (symbolic links not followed), sorted by name folder by folder. With
// -o and several sources, each source's songs go into a folder of their own below DIR: its file
// name, or with -r its path below the folder given. Returns what stands in the way (two sources
// that would write the same song files, -r without -o, -o inside a folder being searched), or
// "" when nothing does.
std::string plan_sources(Disk& disk, const Options& options, std::vector<Source>* sources);
