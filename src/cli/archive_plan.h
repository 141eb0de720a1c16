// The part of the plan of a run that archives and compressed streams take: what each source
// is, settled before anything is searched.
#pragma once

#include <string>
#include <vector>

#include "archive/source_place.h"
#include "cli/source_plan.h"

namespace sngcut {

// What the plan takes from the command line.
struct ArchivePlanSettings {
  bool raw = false;           // --raw: every source searched as its bytes are
  bool list = false;          // -n: nothing written, so no -o DIR needed
  std::string output_folder;  // -o DIR; empty: beside each source
};

// Where a planned source is, to open it: by its path, or as -r found and listed it.
SourcePlace place_of(const Source& source);

// Tells each source that is a file (not standard input) apart as an archive, a compressed
// stream or plain bytes, unless `raw`; a compressed stream's songs are named after it less its
// suffix. Gives every source its policy as a stream, should it be read once as it comes.
// Returns what stands in the way, an archive whose songs would be written with no -o DIR, or
// "".
std::string classify_sources(Disk& disk, const ArchivePlanSettings& settings,
                             std::vector<Source>* sources);

}  // namespace sngcut
