// The song files a run wrote, by folder identity and name, each with the writer that wrote it:
// writers told apart by their number, whatever their names, and their names kept here.
#include "songfile/write_guard.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_disk.h"

namespace sngcut {

TEST(WrittenNames, AClaimIsRefusedOnlyForAnotherWritersName) {
  FakeDisk disk;
  disk.folders = {"out"};
  WrittenNames names(disk);
  // Two members of one archive under one name, as a tar holds a file appended again, and the
  // name of a third made for the call alone.
  const size_t first = names.add_writer("GAME.TAR/MUSIC.DAT");
  const size_t again = names.add_writer("GAME.TAR/MUSIC.DAT");
  const size_t third = names.add_writer(std::string("DISK2/") + "INSTALL.ZIP/MUSIC.DAT");
  EXPECT_EQ(names.claim("out/MUSIC000.xmi", first), nullptr);
  EXPECT_EQ(names.claim("out/MUSIC001.xmi", first), nullptr);
  EXPECT_EQ(names.claim("out/MUSIC000.xmi", first), nullptr);  // its own, noted again
  const std::string* earlier = names.claim("out/MUSIC000.xmi", again);
  ASSERT_NE(earlier, nullptr);
  EXPECT_EQ(*earlier, "GAME.TAR/MUSIC.DAT");
  // Any spelling of the folder is the folder.
  earlier = names.claim("out/../out/MUSIC001.xmi", third);
  ASSERT_NE(earlier, nullptr);
  EXPECT_EQ(*earlier, "GAME.TAR/MUSIC.DAT");
  EXPECT_EQ(names.claim("out/MUSIC002.xmi", third), nullptr);
  earlier = names.claim("./out/MUSIC002.xmi", first);
  ASSERT_NE(earlier, nullptr);
  EXPECT_EQ(*earlier, "DISK2/INSTALL.ZIP/MUSIC.DAT");
}

}  // namespace sngcut
