// Whether an archive member's path may name a folder below the output folder, whatever the
// archive says: plain string rules, the same on every system.
#pragma once

#include <string>

namespace sngcut {

struct MemberPath {
  bool safe = false;
  std::string path;    // when safe: its parts joined by "/", with no "." or empty part
  std::string reason;  // when not: why, for the message
};

// Checks the path an archive gives a member. Refused: an absolute path ("/x", "\\x"), a drive
// letter ("C:x"), a ".." part, a backslash (on Windows a folder separator, so "a\\..\\b" would
// climb out), and a path with no name left in it.
MemberPath check_member_path(const std::string& path);

}  // namespace sngcut
