// The root and the folders of a path, by POSIX and by Windows rules.
#include "platform/path_rules.h"

#include <algorithm>

namespace sngcut {

namespace {

constexpr std::string_view kPosixSeparators = "/";
constexpr std::string_view kWindowsSeparators = "\\/";

bool is_windows_separator(char c) {
  return c == '\\' || c == '/';
}

// Each folder is `path` up to a separator past its first `root` characters, and `path` itself.
std::vector<std::string> folders_along(std::string_view path, size_t root,
                                       std::string_view separators) {
  std::vector<std::string> folders;
  for (size_t end = path.size();;) {
    while (end > root && separators.find(path[end - 1]) != std::string_view::npos) --end;
    if (end <= root) break;
    folders.emplace_back(path.substr(0, end));
    const size_t separator = path.find_last_of(separators, end - 1);
    if (separator == std::string_view::npos || separator < root) break;
    end = separator;
  }
  std::reverse(folders.begin(), folders.end());
  return folders;
}

}  // namespace

size_t windows_root_length(std::string_view path) {
  size_t start = 0;
  if (path.size() >= 4 && is_windows_separator(path[0]) && is_windows_separator(path[1]) &&
      (path[2] == '?' || path[2] == '.') && is_windows_separator(path[3])) {
    start = 4;
    if (path.compare(start, 4, "UNC\\") != 0 && path.compare(start, 4, "UNC/") != 0) {
      const size_t colon = path.find(':', start);
      const size_t slash = path.find_first_of(kWindowsSeparators, start);
      return colon != std::string_view::npos && colon < slash ? colon + 1 : start;
    }
    start += 4;
  } else if (path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1])) {
    start = 2;
  } else {
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
  }
  // A share's root is two names long: the server and the share.
  size_t end = path.find_first_of(kWindowsSeparators, start);
  if (end != std::string_view::npos) end = path.find_first_of(kWindowsSeparators, end + 1);
  return end == std::string_view::npos ? path.size() : end;
}

std::vector<std::string> posix_folders_along(std::string_view path) {
  return folders_along(path, path.substr(0, 1) == "/" ? 1 : 0, kPosixSeparators);
}

std::vector<std::string> windows_folders_along(std::string_view path) {
  return folders_along(path, windows_root_length(path), kWindowsSeparators);
}

std::string last_path_name(std::string_view path, std::string_view separators) {
  while (path.size() > 1 && separators.find(path.back()) != std::string_view::npos) {
    path.remove_suffix(1);
  }
  const size_t folder_end = path.find_last_of(separators);
  return std::string(folder_end == std::string_view::npos ? path : path.substr(folder_end + 1));
}

std::string join_path(std::string_view folder, std::string_view name, std::string_view separators) {
  std::string joined(folder);
  if (!folder.empty() && separators.find(folder.back()) == std::string_view::npos) joined += '/';
  joined += name;
  return joined;
}

}  // namespace sngcut
