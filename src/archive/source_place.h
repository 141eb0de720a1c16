// Where a source that may be an archive is, and how it is opened: by its path, or for a file
// found by -r through its folders from the folder operand, whatever the whole path's length,
// and only while it is still the regular file that was listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "platform/disk.h"

namespace sngcut {

struct SourcePlace {
  std::string path;                      // as messages name it
  std::string walk_root;                 // found by -r: the folder operand it was found below
  std::vector<std::string> names_below;  // and the names from there down to it; empty: `path`
  const FileIdentity* listed = nullptr;  // the file -r listed there, where it was looked at
};

// Opens the regular file at `place` for reading, with its identity and size. A file found by
// -r that is no longer a regular file, or no longer the one listed, is not opened: the failure
// says what it became (a pipe, a device, a symbolic link, another file).
Failure open_place(Disk& disk, const SourcePlace& place, FileHandle* file, FileIdentity* identity,
                   int64_t* size);

// The first `size` bytes of `file` (fewer if it is shorter), by which its kind is known; false
// with the system's code in `*error` where a read failed.
bool read_start(Disk& disk, FileHandle file, size_t size, std::vector<uint8_t>* start, int* error);

}  // namespace sngcut
