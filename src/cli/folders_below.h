// The folders below an output folder made for an archive's members, never through a link.
#pragma once

#include <string>
#include <vector>

#include "failure/failure.h"
#include "platform/disk.h"

namespace sngcut {

// Makes the folders `names` below the existing folder `base`, one inside the other, each made
// where missing and entered from the one above without following a symbolic link, as -r reads
// its trees: a link (or a file) of one of their names already there is refused (kCreateFailed,
// naming it), so that no member's songs land where a link points.
Failure make_folders_below(Disk& disk, const std::string& base,
                           const std::vector<std::string>& names);

}  // namespace sngcut
