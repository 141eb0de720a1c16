// Tests of the path rules of both systems, on every system.
#include "platform/path_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sngcut {

namespace {

TEST(PathRules, WindowsRootLength) {
  struct {
    const char* path;
    size_t root;
  } const cases[] = {
      {"", 0},
      {"out", 0},
      {"out\\sub", 0},
      {"..\\out", 0},
      {"\\out", 0},  // the current drive's root: no name to leave out
      {"C:", 2},
      {"C:out", 2},
      {"C:\\", 2},
      {"C:\\out\\sub", 2},
      {"c:/out", 2},
      {"\\\\server\\share", 14},
      {"\\\\server\\share\\out", 14},
      {"//server/share/out", 14},
      {"\\\\server", 8},
      {"\\\\?\\C:", 6},
      {"\\\\?\\C:\\out", 6},
      {"\\\\.\\C:\\out", 6},
      {"//?/C:/out", 6},
      {"\\\\?\\Volume{1}\\out", 4},
      {"\\\\?\\UNC\\server\\share", 20},
      {"\\\\?\\UNC\\server\\share\\out", 20},
      {"\\\\?\\UNC/server/share/out", 20},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_root_length(c.path), c.root) << c.path;
}

using Folders = std::vector<std::string>;

// Folders come outermost first, each a prefix of the path as written: a//b keeps its doubled
// separator, and a trailing one adds no entry. A path of separators alone gives an empty list.
TEST(PathRules, FoldersAlongAPosixPath) {
  struct {
    const char* path;
    Folders folders;
  } const cases[] = {
      {"out", {"out"}},
      {"a/b/c", {"a", "a/b", "a/b/c"}},
      {"a/b/", {"a", "a/b"}},
      {"a//b", {"a", "a//b"}},
      {"/tmp/x", {"/tmp", "/tmp/x"}},
      {"../x", {"..", "../x"}},
      {"/", {}},
      {"//", {}},
      {"", {}},
      {"C:\\x", {"C:\\x"}},  // one name here
  };
  for (const auto& c : cases) EXPECT_EQ(posix_folders_along(c.path), c.folders) << c.path;
}

TEST(PathRules, FoldersAlongAWindowsPath) {
  struct {
    const char* path;
    Folders folders;
  } const cases[] = {
      {"out\\sub", {"out", "out\\sub"}},
      {"out/sub\\", {"out", "out/sub"}},
      {"C:\\x\\y", {"C:\\x", "C:\\x\\y"}},
      {"C:x\\y", {"C:x", "C:x\\y"}},
      {"C:\\", {}},
      {"C:", {}},
      {"\\x", {"\\x"}},
      {"\\\\server\\share", {}},
      {"\\\\server\\share\\", {}},
      {"\\\\server\\share\\a\\b", {"\\\\server\\share\\a", "\\\\server\\share\\a\\b"}},
      {"\\\\?\\C:\\a/b", {"\\\\?\\C:\\a", "\\\\?\\C:\\a/b"}},
      {"\\\\?\\UNC\\server\\share\\a", {"\\\\?\\UNC\\server\\share\\a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_folders_along(c.path), c.folders) << c.path;
}

// Trailing separators are dropped before the last name is taken, so data/music/ gives music.
TEST(PathRules, LastNameAndJoinByEachSystemsSeparators) {
  struct {
    const char* path;
    const char* separators;
    const char* last;
  } const names[] = {
      {"GAME.DAT", "/", "GAME.DAT"},
      {"data/GAME.DAT", "/", "GAME.DAT"},
      {"data/music/", "/", "music"},
      {"data\\GAME.DAT", "/", "data\\GAME.DAT"},  // one name here
      {"data\\GAME.DAT", "\\/", "GAME.DAT"},
      {"C:\\data/music\\", "\\/", "music"},
      {"/", "/", ""},  // a root has no name
      {"", "/", ""},
  };
  for (const auto& c : names) EXPECT_EQ(last_path_name(c.path, c.separators), c.last) << c.path;

  // A separator goes in only when the folder is non-empty and doesn't already end in one of those
  // given.
  struct {
    const char* folder;
    const char* separators;
    const char* joined;
  } const joins[] = {
      {"", "/", "M.DAT"},
      {"out", "/", "out/M.DAT"},
      {"out/", "/", "out/M.DAT"},
      {"out\\", "/", "out\\/M.DAT"},
      {"out\\", "\\/", "out\\M.DAT"},
      {"/", "/", "/M.DAT"},
  };
  // Two rows share the folder out\, so on a failure the expected value tells them apart.
  for (const auto& c : joins)
    EXPECT_EQ(join_path(c.folder, "M.DAT", c.separators), c.joined) << c.folder;
}

}  // namespace

}  // namespace sngcut
