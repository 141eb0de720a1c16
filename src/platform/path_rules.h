// How paths are spelled on POSIX systems and on Windows: where a path's root ends and which
// folders it names. Pure string code, so that each system's rules are tested on every system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sngcut {

// The length of the part of a Windows path that names a drive or share rather than a folder to
// make: "C:", "\\server\share", "\\?\C:", "\\?\UNC\server\share"; 0 for a relative path.
size_t windows_root_length(std::string_view path);

// The folders `path` names below its root, outermost first, each without the separators that
// end it: "a/b/c/" gives "a", "a/b" and "a/b/c"; a root alone ("/", "C:\") gives none.
std::vector<std::string> posix_folders_along(std::string_view path);
// The same where "\" separates too and a drive or share is the root.
std::vector<std::string> windows_folders_along(std::string_view path);

// The last name in `path`, a file's or a folder's own, with the separators that end it left
// off: "a/b/" gives "b"; `separators` are the system's ("/", or "\/" on Windows).
std::string last_path_name(std::string_view path, std::string_view separators);
// `name` below `folder`, with one separator between them unless `folder` ends in one; `name`
// alone below the empty folder.
std::string join_path(std::string_view folder, std::string_view name, std::string_view separators);

}  // namespace sngcut
