// Paths past PATH_MAX, opened a piece at a time.
#include "platform/long_path_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "platform/again_on_signal_posix.h"

namespace sngcut {

namespace long_path {

namespace {

#ifdef PATH_MAX
constexpr size_t kLongestPath = PATH_MAX - 1;  // PATH_MAX counts the terminating null
#else
constexpr size_t kLongestPath = 4095;
#endif

// A handle for the folders on the way, which only names them: it needs no right to read them,
// as a path given whole needs none.
#ifdef O_PATH
constexpr int kWayFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kWayFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

int open_retrying(int folder, const char* path, int flags) {
  return again_on_signal([&] { return ::openat(folder, path, flags); });
}

bool fits(const std::string& path) {
  return path.size() <= kLongestPath;
}

}  // namespace

int open_folder(const std::string& path, int flags) {
  if (fits(path)) return open_retrying(AT_FDCWD, path.c_str(), flags);
  int folder = AT_FDCWD;
  size_t start = 0;
  while (start < path.size()) {
    // The longest piece that fits and ends at a name's end; the rest is taken from there.
    size_t end = path.size();
    if (end - start > kLongestPath) {
      end = path.rfind('/', start + kLongestPath);
      if (end == std::string::npos || end < start) {
        end = start + kLongestPath + 1;  // one name too long, as the system then says
      } else if (end == start) {
        end = start + 1;  // the root, "/"
      }
    }
    size_t next_start = end;  // past the slashes: the next piece is relative to this one
    while (next_start < path.size() && path[next_start] == '/') ++next_start;
    const std::string piece = path.substr(start, end - start);
    const int next =
        open_retrying(folder, piece.c_str(), next_start >= path.size() ? flags : kWayFlags);
    const int error = errno;
    if (folder != AT_FDCWD) ::close(folder);
    if (next < 0) {
      errno = error;
      return -1;
    }
    folder = next;
    start = next_start;
  }
  return folder;
}

PathAt::PathAt(const std::string& path) : folder_(AT_FDCWD) {
  if (fits(path)) {
    name_ = path;
    return;
  }
  // The last name, with the trailing '/' of a folder's path kept, so that it must be one.
  size_t name_end = path.size();
  while (name_end > 0 && path[name_end - 1] == '/') --name_end;
  const size_t slash = path.rfind('/', name_end == 0 ? 0 : name_end - 1);
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  name_ = path.substr(name_start);
  if (name_start > 0) folder_ = open_folder(path.substr(0, name_start), kWayFlags);
}

PathAt::~PathAt() {
  if (folder_ >= 0) ::close(folder_);
}

int PathAt::release() {
  const int folder = folder_;
  folder_ = AT_FDCWD;
  return folder;
}

}  // namespace long_path

}  // namespace sngcut
