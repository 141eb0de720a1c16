// What the file system interface builds from its calls, the same on every system.
#include "disk.h"

#include <cerrno>
#include <vector>

#include "platform.h"

bool Disk::was_absent(const std::string&) {
  return false;
}

bool Disk::write_at(FileHandle, const uint8_t*, size_t, int64_t) {
  return failed(ENOSYS);
}

bool Disk::create_folders(const std::string& path) {
  const std::vector<std::string> folders = platform::folders_along(path);
  if (folders.empty()) return is_folder(path);  // a root, such as "/" or "C:\"
  // Up from the folder itself to the deepest one there already, then down making the rest.
  size_t present = folders.size();
  while (present > 0 && !is_folder(folders[present - 1])) --present;
  for (size_t i = present; i < folders.size(); ++i) {
    // One made meanwhile, or one that can't be made but is there (a share's folder without the
    // right to add), is no failure.
    if (!make_folder(folders[i])) {
      const int error = last_error();
      if (!is_folder(folders[i])) return failed(error);
    }
  }
  return true;
}
