// The rules that keep a member's song files inside the output folder.
#include "archive_rules/member_path.h"

namespace sngcut {

MemberPath check_member_path(const std::string& path) {
  MemberPath result;
  if (path.empty()) {
    result.reason = "has no name";
  } else if (path.front() == '/') {
    result.reason = "has an absolute path";
  } else if (path.find('\\') != std::string::npos) {
    result.reason = "has a backslash in its path";
  } else if (path.size() >= 2 && path[1] == ':') {
    result.reason = "has a drive letter";
  } else if (path.find('\0') != std::string::npos) {
    result.reason = "has a zero byte in its path";
  }
  if (!result.reason.empty()) return result;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      result.reason = "has '..' in its path";
      result.path.clear();
      return result;
    }
    if (!part.empty() && part != ".") {
      if (!result.path.empty()) result.path += '/';
      result.path += part;
    }
    start = end + 1;
  }
  if (result.path.empty()) {
    result.reason = "has no name";
    return result;
  }
  result.safe = true;
  return result;
}

}  // namespace sngcut
