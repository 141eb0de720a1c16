// Where a source that may be an archive is, and how it is opened: by its path, or for a file
// found by -r through its folders from the folder operand, whatever the whole path's length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk.h"

struct SourcePlace {
  std::string path;                      // as messages name it
  std::string walk_root;                 // found by -r: the folder operand it was found below
  std::vector<std::string> names_below;  // and the names from there down to it; empty: `path`
};

// Opens the regular file at `place` for reading, `*size` its size; false with the reason in the
// disk's last_error(), or, for what is no longer a regular file, with no reason (0).
bool open_place(Disk& disk, const SourcePlace& place, FileHandle* file, int64_t* size);
