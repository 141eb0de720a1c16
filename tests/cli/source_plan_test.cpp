// The plan of a run before anything is read: -r walks that name what they can't enter, files
// opened only as they were listed, output folders checked for where they will be and whether
// they can be made, and a device's songs kept out of its folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fake_disk.h"
#include "test_helpers.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

using fixture::Bytes;

Bytes one_song() {
  fixture::Blob blob;
  blob.filler(10).song(fixture::song_of_length(256));
  return blob.data();
}

std::string couldnt_open(const std::string& path, int error) {
  return "Couldn't open input file!\nsngcut: " + path + ": " + std::strerror(error) + "\n";
}

std::string couldnt_open(const std::string& path, const std::string& reason) {
  return "Couldn't open input file!\nsngcut: " + path + ": " + reason + "\n";
}

// tree/ with A.DAT, ok/B.DAT and bad/C.DAT, each holding a song.
void lay_out_tree(FakeDisk& disk) {
  disk.folders = {"tree", "tree/bad", "tree/ok"};
  for (const char* name : {"tree/A.DAT", "tree/bad/C.DAT", "tree/ok/B.DAT"}) {
    disk.add_file(name, one_song());
  }
}

// What the walk can't enter is named with its reason, in its place; the rest is read, and the
// run ends with status 1.
TEST(Walk, NamesWhatItCantEnterAndGoesOn) {
  struct {
    const char* what;
    void (*spoil)(FakeDisk&);
    std::string err;
  } const cases[] = {
      {"a folder that can't be opened",
       [](FakeDisk& disk) { disk.unreadable_folders = {"tree/bad"}; },
       couldnt_open("tree/bad", EACCES)},
      {"a folder whose names can't be looked at",
       [](FakeDisk& disk) { disk.unsearchable_folders = {"tree/bad"}; },
       couldnt_open("tree/bad/C.DAT", EACCES)},
      {"a folder that can't be listed",
       [](FakeDisk& disk) { disk.fail(FakeDisk::kListFolder, 2); },  // tree, tree/bad
       couldnt_open("tree/bad", EIO)},
      {"the folder given", [](FakeDisk& disk) { disk.unreadable_folders = {"tree"}; },
       couldnt_open("tree", EACCES)},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    lay_out_tree(disk);
    c.spoil(disk);
    const ToolRun run = run_tool(disk, {"-r", "-o", "out", "tree"});
    const bool whole_tree = c.err.find("sngcut: tree:") != std::string::npos;
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err,
              c.err + (whole_tree ? "" : "sngcut: 2 songs written, 2 sources read, 1 failed\n"))
        << c.what;
    EXPECT_EQ(disk.exists("out/A.DAT/A000.xmi"), !whole_tree) << c.what;
    EXPECT_EQ(disk.exists("out/ok/B.DAT/B000.xmi"), !whole_tree) << c.what;
    EXPECT_FALSE(disk.exists("out/bad/C.DAT/C000.xmi")) << c.what;
    EXPECT_EQ(disk.open_handles(), 0) << c.what;
  }
}

// Each disk call of a walk and its run, failing at each of its positions: the run ends with a
// message, or does without the call, and leaves no file or folder open.
TEST(Walk, EveryFailingCallLeavesNothingOpen) {
  FakeDisk clean;
  lay_out_tree(clean);
  ASSERT_EQ(run_tool(clean, {"-q", "-r", "-o", "out", "tree"}).status, 0);
  for (int call = 0; call < FakeDisk::kCalls; ++call) {
    const auto which = static_cast<FakeDisk::Call>(call);
    for (int nth = 1; nth <= clean.calls(which); ++nth) {
      FakeDisk disk;
      lay_out_tree(disk);
      disk.fail(which, nth);
      const ToolRun run = run_tool(disk, {"-q", "-r", "-o", "out", "tree"});
      const std::string context = "call " + std::to_string(call) + " #" + std::to_string(nth);
      EXPECT_EQ(run.status == 0, run.err.empty()) << context << ": " << run.err;
      EXPECT_EQ(disk.open_handles(), 0) << context;
    }
  }
}

// A file listed and then swapped for something else is passed over with a message: a link is
// not followed, a pipe not waited on, another file not taken for the one listed.
TEST(Walk, OpensOnlyTheFileItListed) {
  struct {
    const char* what;
    void (*swap)(FakeDisk&);
    std::string err;
  } const cases[] = {
      {"a symbolic link", [](FakeDisk& disk) { disk.others["tree/ok/B.DAT"] = FolderEntry::kLink; },
       couldnt_open("tree/ok/B.DAT",
                    "is a symbolic link since its folder was listed, not followed")},
      {"a pipe", [](FakeDisk& disk) { disk.others["tree/ok/B.DAT"] = FolderEntry::kOther; },
       couldnt_open("tree/ok/B.DAT", "is no regular file since its folder was listed")},
      {"a folder", [](FakeDisk& disk) { disk.folders.push_back("tree/ok/B.DAT"); },
       couldnt_open("tree/ok/B.DAT", "is no regular file since its folder was listed")},
      {"another file", [](FakeDisk& disk) { disk.add_file("tree/ok/B.DAT", one_song()); },
       couldnt_open("tree/ok/B.DAT", "is another file than the one listed: it was replaced")},
      {"nothing", [](FakeDisk& disk) { disk.files.erase("tree/ok/B.DAT"); },
       couldnt_open("tree/ok/B.DAT", ENOENT)},
      {"a folder on the way", [](FakeDisk& disk) { disk.others["tree/ok"] = FolderEntry::kLink; },
       couldnt_open("tree/ok/B.DAT", ELOOP)},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    lay_out_tree(disk);
    const ToolRun run =
        run_with_change(disk, {"-q", "-r", "-o", "out", "tree"}, [&] { c.swap(disk); });
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_TRUE(disk.exists("out/bad/C.DAT/C000.xmi")) << c.what;
    EXPECT_FALSE(disk.exists("out/ok/B.DAT/B000.xmi")) << c.what;
    EXPECT_EQ(disk.open_handles(), 0) << c.what;
  }
}

// An output folder that is or would be made inside a tree being searched is refused before
// anything is read or made, however it is spelled; so is a source's own folder below DIR.
TEST(OutputFolder, InsideTheTreeBeingSearchedIsRefused) {
  struct {
    std::vector<const char*> args;
    const char* folder;  // that the refusal names
  } const cases[] = {
      {{"-r", "-o", "new/../tree/songs", "tree"}, "new/../tree/songs"},
      {{"-r", "-o", "./tree//ok/.", "tree"}, "./tree//ok/."},
      {{"-r", "-o", ".", "tree"}, "./tree/M.DAT"},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    lay_out_tree(disk);
    disk.folders.push_back("tree/tree");  // whose songs -o . puts into ./tree/M.DAT
    disk.add_file("tree/tree/M.DAT", one_song());
    const size_t folders = disk.folders.size();
    const ToolRun run = run_tool(disk, c.args);
    EXPECT_EQ(run.status, 1) << c.args[2];
    EXPECT_EQ(run.err, std::string("sngcut: the output folder '") + c.folder +
                           "' is inside a folder being searched: its song files would be found "
                           "again\nTry 'sngcut --help'.\n")
        << c.args[2];
    EXPECT_EQ(disk.folders.size(), folders) << c.args[2] << ": nothing is made";
    EXPECT_EQ(disk.calls(FakeDisk::kOpenSource), 0) << c.args[2];
  }
}

// An output folder that can't be made is found before the source is read, with the true
// reason; one that is the source's folder's sibling is no problem.
TEST(OutputFolder, OneThatCantBeMadeIsFoundBeforeReading) {
  struct {
    std::vector<const char*> args;
    std::string err;
  } const cases[] = {
      {{"-o", "afile/sub", "S.DAT"},
       std::string("Error creating output file!\nsngcut: afile/sub: ") + std::strerror(ENOTDIR) +
           "\n"},
      {{"-o", "afile", "S.DAT"},
       std::string("Error creating output file!\nsngcut: afile: ") + std::strerror(ENOTDIR) + "\n"},
      {{"-o", "locked/new/sub", "S.DAT"},
       std::string("Error creating output file!\nsngcut: locked/new/sub: ") +
           std::strerror(EACCES) + "\n"},
      {{"-o", "afile/sub", "-r", "tree"},
       std::string("Error creating output file!\nsngcut: afile/sub: ") + std::strerror(ENOTDIR) +
           "\n"},
      {{"-o", "new/../made", "S.DAT"}, ""},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    lay_out_tree(disk);
    disk.add_file("S.DAT", one_song());
    disk.add_file("afile", Bytes(10, 'a'));
    disk.folders.push_back("locked");
    disk.read_only_folders = {"locked"};
    const ToolRun run = run_tool(disk, c.args);
    EXPECT_EQ(run.err, c.err) << c.args[1];
    if (c.err.empty()) {
      EXPECT_EQ(run.status, 0) << c.args[1];
      continue;
    }
    EXPECT_EQ(run.status, 1) << c.args[1];
    EXPECT_EQ(run.out, "") << c.args[1];
    EXPECT_EQ(disk.calls(FakeDisk::kOpenSource), 0) << c.args[1];
    EXPECT_EQ(disk.calls(FakeDisk::kMakeFolder), 0) << c.args[1];
  }
}

// A device's songs go into the current folder, named after the device; -o still chooses.
TEST(Devices, SongsOfADeviceGoIntoTheCurrentFolder) {
  struct {
    std::vector<const char*> args;
    const char* file;
  } const cases[] = {
      {{"/dev/loop0"}, "loop0000.xmi"},
      {{"-o", "out", "/dev/loop0"}, "out/loop0000.xmi"},
      {{"/dev/disk/by-id/usb-1"}, "usb-1000.xmi"},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    const char* device = c.args.back();
    disk.add_file(device, one_song());
    disk.devices = {device};
    const ToolRun run = run_tool(disk, c.args);
    EXPECT_EQ(run.status, 0) << device << ": " << run.err;
    EXPECT_EQ(disk.contents(c.file), fixture::standalone_xmi(fixture::song_of_length(256)))
        << c.file;
    EXPECT_EQ(disk.files.size(), 2u) << device << ": nothing beside the device";
  }
}

}  // namespace

}  // namespace sngcut
