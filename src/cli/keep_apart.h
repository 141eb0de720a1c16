// Where --keep-apart puts each source's songs: a folder of its own below -o's, named after it.
#pragma once

#include <string>
#include <vector>

#include "cli/source_plan.h"

namespace sngcut {

// With --keep-apart, gives each source named on the command line a folder of its own below
// DIR: its file name (DIR/COMBAT.XMI/), or, where sources of one file name come from different
// folders, its path below the folder they share (DIR/U3/COMBAT.XMI/). A file found by -r has
// one already: its path below the folder given. Returns what stands in the way (no -o, paths
// that can't be told apart below DIR), or "" when nothing does; nothing without --keep-apart.
std::string keep_sources_apart(const SourcePlanSettings& settings, std::vector<Source>* sources);

}  // namespace sngcut
