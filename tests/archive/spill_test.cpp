// A 7z nested in a ZIP, which libarchive must seek in, spilled to a temporary file through the
// disk: made, written and read there, closed when done, and each of its failures named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "archive/archive_source.h"
#include "fake_disk.h"
#include "test_helpers.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

// OUT.ZIP holding IN.7Z holding GAME.DAT with two songs, made by the real tools.
fixture::Bytes nested_7z() {
  TemporaryFolder folder("sngcut-spill");
  fixture::Blob blob;
  blob.filler(100).song(fixture::song_of_length(3000)).filler(50).song(fixture::song({}));
  write_file(folder.path() / "GAME.DAT", blob.data());
  const std::string make = "cd '" + folder.path().string() +
                           "' && 7z a -bd IN.7Z GAME.DAT >/dev/null && zip -q OUT.ZIP IN.7Z";
  EXPECT_EQ(std::system(make.c_str()), 0) << make;
  return read_file(folder.path() / "OUT.ZIP");
}

int files_below(const FakeDisk& disk, const std::string& folder) {
  int count = 0;
  for (const auto& file : disk.files) count += file.first.rfind(folder, 0) == 0;
  return count;
}

TEST(Spill, GoesThroughTheDiskAndSaysWhyItFailed) {
  if (!reads_archives()) GTEST_SKIP() << "this build reads no archives";
  REQUIRE_PROGRAM("7z", "p7zip-full");
  REQUIRE_PROGRAM("zip", "zip");
  const fixture::Bytes archive = nested_7z();
  {
    FakeDisk disk;
    disk.add_file("OUT.ZIP", archive);
    const ToolRun run = run_tool(disk, {"-q", "-o", "out", "OUT.ZIP"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(files_below(disk, "out/IN.7Z/GAME.DAT/"), 2);
    EXPECT_EQ(disk.open_handles(), 0);  // the temporary file closed, so gone
  }
  const struct {
    FakeDisk::Call call;  // the spill's file is the run's first made, and first written
    const char* reason;
  } cases[] = {
      {FakeDisk::kCreate, "no temporary copy can be made in TMPDIR (/full): Input/output error"},
      {FakeDisk::kWrite, "no room for a temporary copy in TMPDIR (/full): No space left on device"},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.add_file("OUT.ZIP", archive);
    disk.temporary_folder = "TMPDIR (/full)";
    disk.fail(c.call, 1);
    const ToolRun run = run_tool(disk, {"-q", "-o", "out", "OUT.ZIP"});
    EXPECT_EQ(run.status, 1) << c.reason;
    EXPECT_EQ(run.err, std::string("sngcut: OUT.ZIP/IN.7Z: ") + c.reason + "; passed over\n");
    EXPECT_EQ(files_below(disk, "out/"), 0) << c.reason;
    EXPECT_EQ(disk.open_handles(), 0) << c.reason;
  }
}

}  // namespace

}  // namespace sngcut
