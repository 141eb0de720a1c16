// What the file system interface builds from its calls, the same on every system.
#include "platform/disk.h"

#include <cerrno>
#include <vector>

#include "platform/platform.h"

namespace sngcut {

bool DiskWriter::was_absent(const std::string&) {
  return false;
}

DiskStatus DiskWriter::write_at(FileHandle, const uint8_t*, size_t, int64_t) {
  return disk_failure(ENOSYS);
}

PathLook DiskReader::look_for_reading(const std::string& path) {
  PathLook found = look(path, Links::kFollow);
  if (found.device) {  // told by its name on Windows, where it may not be looked at
    found.error = 0;
    found.kind = FolderEntry::kOther;
    return found;
  }
  if (found.is_folder()) return found;
  const OpenedFile opened = open_source(path);
  if (!opened.ok()) {
    found.error = opened.error;
    return found;
  }
  found.error = 0;
  found.identity = opened.identity;
  found.size = opened.size;
  found.kind = is_regular_file(opened.file) ? FolderEntry::kFile : FolderEntry::kOther;
  close(opened.file);
  return found;
}

DiskStatus DiskWriter::create_folders(const std::string& path) {
  const std::vector<std::string> folders = platform::folders_along(path);
  if (folders.empty()) {  // a root, such as "/" or "C:\"
    return disk_failure(look(path, Links::kFollow).folder_error());
  }
  // Up from the folder itself to the deepest one there already, then down making the rest.
  size_t present = folders.size();
  while (present > 0 && !look(folders[present - 1], Links::kFollow).is_folder()) --present;
  for (size_t i = present; i < folders.size(); ++i) {
    // One made meanwhile, or one that can't be made but is there (a share's folder without the
    // right to add), is no failure.
    const DiskStatus made = make_folder(folders[i]);
    if (!made.ok() && !look(folders[i], Links::kFollow).is_folder()) return made;
  }
  return {};
}

OpenedFile DiskReader::open_below(const std::string& root, const std::vector<std::string>& names) {
  if (names.empty()) return open_source(root);
  OpenedFolder folder = open_folder(kNoFolder, root);
  if (!folder.ok()) return disk_failure<OpenedFile>(folder.error);
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const OpenedFolder inner = open_folder(folder.folder, names[i]);
    close_folder(folder.folder);
    if (!inner.ok()) return disk_failure<OpenedFile>(inner.error);
    folder = inner;
  }
  const OpenedFile opened = open_source_in(folder.folder, names.back());
  close_folder(folder.folder);
  return opened;
}

}  // namespace sngcut
