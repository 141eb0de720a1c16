// Where an output folder will be once made, and whether it can be, told before anything is read
// or made.
#pragma once

#include <string>
#include <vector>

#include "cli/run_failure.h"
#include "platform/disk.h"

namespace sngcut {

// An output folder's path as making it resolves: the nearest folder on it that exists, and the
// names of the folders to be made below that one. A ".." after a folder still to be made takes
// that folder back, as making the path does ("new/../songs" is "songs", with "new" made too).
struct OutputFolderPlace {
  std::string existing;  // as a path the disk takes; "." for the current folder
  std::vector<std::string> to_make;
  int error = 0;  // the system's code for why it can't be made: a non-folder on the path
};

OutputFolderPlace place_output_folder(Disk& disk, const std::string& folder);

// The first of the sources' output folders that can't be made, or where no file can be made:
// a non-folder on its path ("Not a directory"), its nearest existing folder not writable.
Failure unmakeable_output_folder(Disk& disk, const std::vector<std::string>& folders);

}  // namespace sngcut
