// Paths longer than the system takes in one call, on POSIX: reached a piece at a time, each
// piece looked up from the folder the one before it led to, so that a song file goes as deep as
// the tree it mirrors does.
#pragma once

#include <string>

namespace sngcut {

namespace long_path {

// Opens the folder `path` with `flags` (O_DIRECTORY among them), following symbolic links as a
// path given whole does: in one call where the path fits, otherwise in pieces that do, each
// opened from the folder before it. -1 with errno set where it can't.
int open_folder(const std::string& path, int flags);

// `path` as a folder handle and a name in it, for the *at() calls: the current folder and the
// whole path where the path fits, as the system would take it; otherwise its folder, opened
// with open_folder(), and its last name (with the trailing '/' it had, if any).
class PathAt {
 public:
  explicit PathAt(const std::string& path);
  ~PathAt();
  PathAt(const PathAt&) = delete;
  PathAt& operator=(const PathAt&) = delete;

  // False where the folder could not be opened, with errno set by that failure.
  bool reached() const { return folder_ != -1; }
  int folder() const { return folder_; }
  const char* name() const { return name_.c_str(); }
  // The handle, no longer closed by this: its owner closes it unless it is AT_FDCWD.
  int release();

 private:
  int folder_;
  std::string name_;
};

}  // namespace long_path

}  // namespace sngcut
