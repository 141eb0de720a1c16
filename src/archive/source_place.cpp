// Opening a source where it is: by path, or folder by folder as -r found it.
#include "archive/source_place.h"

bool open_place(Disk& disk, const SourcePlace& place, FileHandle* file, int64_t* size) {
  FileIdentity identity;
  if (place.names_below.empty()) return disk.open_source(place.path, file, &identity, size);
  FolderEntry::Kind kind = FolderEntry::kOther;
  if (!disk.open_below(place.walk_root, place.names_below, file, &identity, size, &kind)) {
    return false;
  }
  if (kind == FolderEntry::kFile) return true;
  // Swapped for something else since it was listed: the run says so when it opens it.
  disk.close(*file);
  disk.note_failure(0);
  return false;
}
