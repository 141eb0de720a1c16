// Opening a source where it is: by path, or folder by folder as -r found it.
#include "archive/source_place.h"

namespace sngcut {

// Opens a source by its path, or by its names below the folder operand, and leaves the handle open
// for the caller only when the returned Failure is empty; read_start then gathers the first bytes
// through such a handle.
Failure open_place(Disk& disk, const SourcePlace& place, FileHandle* file, FileIdentity* identity,
                   int64_t* size) {
  if (place.names_below.empty()) {
    const OpenedFile opened = disk.open_source(place.path);
    if (!opened.ok()) return {RunFailure::kCantOpenSource, place.path, opened.error};
    *file = opened.file;
    *identity = opened.identity;
    *size = opened.size;
    return {};
  }
  const OpenedFile opened = disk.open_below(place.walk_root, place.names_below);
  if (!opened.ok()) {
    Failure failure{RunFailure::kCantOpenSource, place.path, opened.error};
    // `kind` is looked at even though the open failed, to tell a link from other errors.
    if (opened.kind == FolderEntry::kLink) {
      failure.detail = "is a symbolic link since its folder was listed, not followed";
    }
    return failure;
  }
  *file = opened.file;
  *identity = opened.identity;
  *size = opened.size;
  const char* changed = nullptr;
  if (opened.kind != FolderEntry::kFile) {
    changed = "is no regular file since its folder was listed";
  } else if (place.listed != nullptr && !(*identity == *place.listed)) {
    changed = "is another file than the one listed: it was replaced";
  }
  if (changed == nullptr) return {};
  // `*file` was already set, so after this failure it holds a closed handle that the caller must
  // not use.
  disk.close(*file);
  return {RunFailure::kCantOpenSource, place.path, 0, changed};
}

bool read_start(Disk& disk, FileHandle file, size_t size, std::vector<uint8_t>* start, int* error) {
  start->resize(size);
  size_t held = 0;
  // A read may give less than asked: with `size` 32 and a 10-byte file, 10 bytes come, then 0 ends
  // the loop and `start` shrinks to 10.
  while (held < size) {
    const int64_t count =
        disk.read_at(file, start->data() + held, size - held, static_cast<int64_t>(held), error);
    if (count < 0) return false;
    if (count == 0) break;
    held += static_cast<size_t>(count);
  }
  start->resize(held);
  return true;
}

}  // namespace sngcut
