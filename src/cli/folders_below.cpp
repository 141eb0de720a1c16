// Member folders made and entered from their output folder's handle, links not followed.
#include "cli/folders_below.h"

#include "platform/path_rules.h"
#include "platform/platform.h"

namespace sngcut {

Failure make_folders_below(Disk& disk, const std::string& base,
                           const std::vector<std::string>& names) {
  FolderHandle folder;
  FileIdentity identity;
  // The output folder is the user's, links and all.
  if (!disk.open_folder(kNoFolder, base, &folder, &identity)) {
    return {RunFailure::kCreateFailed, base, disk.last_error()};
  }
  std::string path = base;
  for (const std::string& name : names) {
    path = join_path(path, name, platform::kFolderSeparators);
    FolderHandle inner;
    bool entered = disk.open_folder(folder, name, &inner, &identity);
    if (!entered) {
      int error = disk.last_error();
      FileIdentity existing;
      // Something of that name there that can't be entered (a link, a file) is said as such;
      // a name free is made, and entered as any other.
      if (!disk.identify_entry(path, &existing)) {
        // One made meanwhile is entered all the same; else the making says why not.
        const bool made = disk.make_folder(path);
        const int make_error = disk.last_error();
        entered = disk.open_folder(folder, name, &inner, &identity);
        error = made ? disk.last_error() : make_error;
      }
      if (!entered) {
        disk.close_folder(folder);
        Failure failure{RunFailure::kCreateFailed, path, error};
        FileIdentity target;
        if (!disk.identify_entry(path, &existing)) return failure;
        // Said in words: the system's codes for these (ELOOP, ENOTDIR) don't.
        const bool link = !disk.identify(path, &target) || !(target == existing);
        failure.detail = link ? "is a symbolic link, not followed" : "is a file, not a folder";
        return failure;
      }
    }
    disk.close_folder(folder);
    folder = inner;
  }
  disk.close_folder(folder);
  return {};
}

}  // namespace sngcut
