// Member folders made and entered from their output folder's handle, links not followed.
#include "cli/folders_below.h"

#include "platform/path_rules.h"
#include "platform/platform.h"

namespace sngcut {

Failure make_folders_below(Disk& disk, const std::string& base,
                           const std::vector<std::string>& names) {
  // The output folder is the user's, links and all.
  const OpenedFolder opened = disk.open_folder(kNoFolder, base);
  if (!opened.ok()) return {RunFailure::kCreateFailed, base, opened.error};
  FolderHandle folder = opened.folder;
  std::string path = base;
  for (const std::string& name : names) {
    path = join_path(path, name, platform::kFolderSeparators);
    OpenedFolder inner = disk.open_folder(folder, name);
    if (!inner.ok()) {
      int error = inner.error;
      // Something of that name there that can't be entered (a link, a file) is said as such;
      // a name free is made, and entered as any other.
      if (!disk.look(path, Links::kLeave).found()) {
        // One made meanwhile is entered all the same; else the making says why not.
        const DiskStatus made = disk.make_folder(path);
        inner = disk.open_folder(folder, name);
        error = made.ok() ? inner.error : made.error;
      }
      if (!inner.ok()) {
        disk.close_folder(folder);
        Failure failure{RunFailure::kCreateFailed, path, error};
        const PathLook existing = disk.look(path, Links::kLeave);
        if (!existing.found()) return failure;
        // Said in words: the system's codes for these (ELOOP, ENOTDIR) don't.
        const PathLook target = disk.look(path, Links::kFollow);
        const bool link = !target.found() || !(target.identity == existing.identity);
        failure.detail = link ? "is a symbolic link, not followed" : "is a file, not a folder";
        return failure;
      }
    }
    disk.close_folder(folder);
    folder = inner.folder;
  }
  disk.close_folder(folder);
  return {};
}

}  // namespace sngcut
