// Tests of the song file names.
#include "songfile/output_name.h"

#include <gtest/gtest.h>

namespace sngcut {

namespace {

struct NameCase {
  const char* source;
  uint64_t number;
  const char* separators;
  const char* expected;
};

TEST(OutputName, Cases) {
  const NameCase cases[] = {
      {"MUSIC.DAT", 0, "/", "MUSIC000.xmi"},
      {"MUSIC.DAT", 1, "/", "MUSIC001.xmi"},
      {"ABCDEFGH.DAT", 0, "/", "ABCDE000.xmi"},
      {"AB.X", 1, "/", "AB001.xmi"},
      {"ABCDEFGHIJ", 0, "/", "ABCDE000.xmi"},
      {"./X.DAT", 0, "/", "./X000.xmi"},
      {"/tmp/SONG.DAT", 0, "/", "/tmp/SONG000.xmi"},
      {"../data/ABCDEFGH.DAT", 0, "/", "../data/ABCDE000.xmi"},
      {"../da.ta/SONG", 0, "/", "../da.ta/SONG000.xmi"},  // a "." in a folder is no extension
      {".hidden", 0, "/", "000.xmi"},
      {"a.b.c", 0, "/", "a000.xmi"},
      {"dir/", 0, "/", "dir/000.xmi"},
      {"MUSIC.DAT", 10, "/", "MUSIC010.xmi"},
      {"MUSIC.DAT", 100, "/", "MUSIC100.xmi"},
      {"MUSIC.DAT", 999, "/", "MUSIC999.xmi"},
      {"MUSIC.DAT", 1000, "/", "MUSIC1000.xmi"},
      {"MUSIC.DAT", 12345, "/", "MUSIC12345.xmi"},
      // A name cut to five characters keeps whole UTF-8 characters.
      {"\xC3\xA9t\xC3\xA9s-1990.DAT", 0, "/", "\xC3\xA9t\xC3\xA9s-000.xmi"},
      // Where "\" is a separator, it is not part of the name, and a drive's ":" ends it too.
      {"C:\\TMP\\SONG.DAT", 0, "/\\:", "C:\\TMP\\SONG000.xmi"},
      {"C:GAME.DAT", 0, "/\\:", "C:GAME000.xmi"},
      {".\\X.DAT", 1, "/\\:", ".\\X001.xmi"},
      {"C:\\TMP\\SONG.DAT", 0, "/", "C:\\TM000.xmi"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(output_name(NameRule{c.source, {}, c.separators}, c.number), c.expected)
        << c.source << " #" << c.number;
  }
}

// In a folder of the user's choosing, the file name rule is the same.
TEST(OutputName, IntoAnOutputFolder) {
  struct {
    const char* source;
    const char* folder;
    const char* separators;
    const char* extension;
    const char* expected;
  } const cases[] = {
      {"../data/ABCDEFGH.DAT", "out", "/", ".xmi", "out/ABCDE000.xmi"},
      {"MUSIC.DAT", "out/", "/", ".xmi", "out/MUSIC000.xmi"},
      {"/a/b/MUSIC.DAT", "/tmp/x/y", "/", ".mid", "/tmp/x/y/MUSIC000.mid"},
      {"C:\\GAMES\\SONG.DAT", "D:\\OUT\\", "/\\:", ".xmi", "D:\\OUT\\SONG000.xmi"},
      {"C:\\GAMES\\SONG.DAT", "D:", "/\\:", ".xmi", "D:SONG000.xmi"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(output_name(NameRule{c.source, c.folder, c.separators}, 0, c.extension), c.expected)
        << c.source << " in " << c.folder;
  }
}

}  // namespace

}  // namespace sngcut
