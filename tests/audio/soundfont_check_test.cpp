// The look at a SoundFont before FluidSynth is given it, on the in-memory disk: only a regular
// file that opens passes, and what else it is is said in words.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "audio/soundfont_path.h"
#include "fake_disk.h"

namespace sngcut {

namespace {

TEST(SoundFontCheck, OnlyARegularFileThatOpensIsHandedOn) {
  FakeDisk disk;
  disk.add_file("fonts/GM.sf2", std::vector<uint8_t>(64, 's'));
  disk.add_symlink("fonts/default.sf2", "fonts/GM.sf2");
  disk.folders.push_back("fonts");
  disk.folders.push_back("fonts/folder.sf2");
  disk.add_file("/dev/sf2", {});
  disk.devices.push_back("/dev/sf2");
  const struct {
    const char* path;
    std::string problem;
  } cases[] = {
      {"fonts/GM.sf2", ""},
      {"fonts/default.sf2", ""},  // a link is followed, as Debian's default is one
      {"fonts/folder.sf2", "is a folder"},
      {"/dev/sf2", "is not a regular file"},
      {"fonts/missing.sf2", std::strerror(ENOENT)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(soundfont_problem(disk, c.path), c.problem) << c.path;
  }
  EXPECT_EQ(disk.open_handles(), 0);
}

}  // namespace

}  // namespace sngcut
