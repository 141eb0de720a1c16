// The real disk's walk against files swapped after their folder was listed: the run neither
// waits on a pipe nor follows a link out of the tree, and names each file it passes over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/disk.h"
#include "test_helpers.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace fs = std::filesystem;

namespace {

void write_song_file(const fs::path& path) {
  fixture::Blob blob;
  blob.filler(10).song(fixture::song_of_length(256));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(blob.data().data()),
            static_cast<std::streamsize>(blob.data().size()));
}

TEST(RealDiskWalk, PassesOverWhatWasSwappedInAfterTheListing) {
  struct {
    const char* what;
    void (*swap)(const fs::path& file, const fs::path& outside);
    std::string reason;
  } const cases[] = {
      {"a pipe",  // opened as it was, the run would wait for a writer for ever
       [](const fs::path& file, const fs::path&) {
         fs::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
       },
       "is no regular file since its folder was listed"},
      {"a link out of the tree",
       [](const fs::path& file, const fs::path& outside) {
         fs::remove(file);
         fs::create_symlink(outside, file);
       },
       "is a symbolic link since its folder was listed, not followed"},
      {"another file",
       [](const fs::path& file, const fs::path& outside) {
         // Kept, so that the new file can't be given the old one's inode.
         fs::rename(file, outside.parent_path() / "OLD.DAT");
         fs::copy_file(outside, file);
       },
       "is another file than the one listed: it was replaced"},
  };
  for (const auto& c : cases) {
    TemporaryFolder folder("sngcut-walk");
    const fs::path root = folder.path();
    fs::create_directories(root / "tree" / "sub");
    write_song_file(root / "tree" / "A.DAT");
    write_song_file(root / "tree" / "sub" / "B.DAT");
    write_song_file(root / "OUTSIDE.DAT");
    const std::string tree = (root / "tree").string();
    const std::string out = (root / "out").string();
    RealDisk disk;
    const ToolRun run = run_with_change(disk, {"-q", "-r", "-o", out.c_str(), tree.c_str()}, [&] {
      c.swap(root / "tree" / "sub" / "B.DAT", root / "OUTSIDE.DAT");
    });
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err,
              "Couldn't open input file!\nsngcut: " + tree + "/sub/B.DAT: " + c.reason + "\n")
        << c.what;
    EXPECT_TRUE(fs::exists(root / "out" / "A.DAT" / "A000.xmi")) << c.what;
    EXPECT_FALSE(fs::exists(root / "out" / "sub")) << c.what;
  }
}

}  // namespace
