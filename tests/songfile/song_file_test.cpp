// Tests of a file written whole or not at all: its bytes, its name's checks, every failing call.
#include "songfile/song_file.h"

#include <gtest/gtest.h>

#include "fake_disk.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

using fixture::Bytes;

// A disk holding SOURCE, whose identity a file must not have.
struct Destination {
  Destination() {
    disk.add_file("SOURCE", Bytes(100, 's'));
    const OpenedFile opened = disk.open_source("SOURCE");
    EXPECT_TRUE(opened.ok());
    disk.close(opened.file);
    sources.add(opened.identity, "SOURCE");
  }
  // Writes `bytes` as the file `name` through a SongFile, as a run writes a song's.
  RunFailure write(const Bytes& bytes, const std::string& name = "OUT000.xmi") {
    SongFile file(disk);
    if (Failure failure = file.create(name, sources, kSource)) return failure.kind;
    if (!file.take(bytes.data(), bytes.size())) return file.write_failure().kind;
    return file.commit().kind;
  }

  const std::string kSource = "SOURCE";  // the source's name
  FakeDisk disk;
  SourceFiles sources;
};

Bytes hide(const Bytes& song) {
  fixture::Blob blob;
  blob.filler(333).song(song).filler(100);
  return blob.data();
}

TEST(SongFile, HoldsWhatWasWrittenUnderItsNameAndNothingElse) {
  Destination destination;
  const Bytes bytes = fixture::song_of_length(3001);
  EXPECT_EQ(destination.write(bytes), RunFailure::kNone);
  EXPECT_EQ(destination.disk.contents("OUT000.xmi"), bytes);
  EXPECT_EQ(destination.disk.files.size(), 2u) << "a temporary file was left";
  EXPECT_EQ(destination.disk.open_handles(), 0);
}

TEST(SongFile, ReplacesAnExistingFile) {
  Destination destination;
  destination.disk.add_file("OUT000.xmi", Bytes(5000, 'o'));
  destination.disk.add_file("OUT000.xmi.tmp", Bytes(3, 't'));  // left by an earlier run
  EXPECT_EQ(destination.write(Bytes(10, 'n')), RunFailure::kNone);
  EXPECT_EQ(destination.disk.contents("OUT000.xmi"), Bytes(10, 'n'));
  EXPECT_EQ(destination.disk.contents("OUT000.xmi.tmp"), Bytes(3, 't'));
}

TEST(SongFile, RefusesToWriteOverTheSource) {
  Destination destination;
  destination.disk.add_link("OUT000.xmi", "SOURCE");  // another name of the same file
  EXPECT_EQ(destination.write(Bytes(10, 'n')), RunFailure::kWouldOverwriteSource);
  EXPECT_EQ(destination.write(Bytes(10, 'n'), "SOURCE"), RunFailure::kWouldOverwriteSource);
  EXPECT_EQ(destination.disk.contents("SOURCE"), Bytes(100, 's'));
  EXPECT_EQ(destination.disk.calls(FakeDisk::kCreate), 0);
}

TEST(SongFile, FailuresLeaveNoFileBehind) {
  struct {
    FakeDisk::Call call;
    RunFailure expected;
  } const cases[] = {
      {FakeDisk::kCreate, RunFailure::kCreateFailed},
      {FakeDisk::kWrite, RunFailure::kWriteFailed},
      {FakeDisk::kClose, RunFailure::kWriteFailed},
      {FakeDisk::kRename, RunFailure::kCreateFailed},
  };
  for (const auto& c : cases) {
    Destination destination;
    destination.disk.fail(c.call, 1);
    EXPECT_EQ(destination.write(Bytes(10, 'n')), c.expected) << c.call;
    EXPECT_EQ(destination.disk.files.size(), 1u) << c.call;
    EXPECT_EQ(destination.disk.open_handles(), 0) << c.call;
  }
}

TEST(SongFile, ADroppedFileLeavesNothing) {
  Destination destination;
  {
    SongFile file(destination.disk);
    ASSERT_EQ(file.create("OUT000.xmi", destination.sources, destination.kSource).kind,
              RunFailure::kNone);
    const uint8_t byte = 1;
    EXPECT_TRUE(file.take(&byte, 1));
  }
  EXPECT_EQ(destination.disk.files.size(), 1u);
  EXPECT_EQ(destination.disk.open_handles(), 0);
}

TEST(SongFile, AFolderOfTheNameIsNotReplaced) {
  Destination destination;
  destination.disk.folders.push_back("OUT000.xmi");
  EXPECT_EQ(destination.write(Bytes(10, 'n')), RunFailure::kCreateFailed);
  EXPECT_EQ(destination.disk.files.size(), 1u);
}

// Where the disk makes files with no name: a new name is linked to the whole file, with no
// temporary; a taken one is replaced through a temporary, as without; a failure leaves nothing.
TEST(SongFile, WithNoNameUntilWholeANewFileNeedsNoTemporary) {
  struct {
    const char* name;
    bool name_taken;
    FakeDisk::Call failing;  // kCalls: none
    RunFailure expected;
    int creates, renames;  // of temporaries
  } const cases[] = {
      {"a new name", false, FakeDisk::kCalls, RunFailure::kNone, 0, 0},
      {"a taken name", true, FakeDisk::kCalls, RunFailure::kNone, 1, 1},
      {"no file with no name", false, FakeDisk::kCreateUnnamed, RunFailure::kNone, 1, 1},
      {"a failed link", false, FakeDisk::kLink, RunFailure::kCreateFailed, 0, 0},
      {"a failed write", false, FakeDisk::kWrite, RunFailure::kWriteFailed, 0, 0},
      {"a failed close after the link", false, FakeDisk::kClose, RunFailure::kWriteFailed, 0, 0},
  };
  const Bytes bytes = fixture::song_of_length(301);
  for (const auto& c : cases) {
    Destination destination;
    FakeDisk& disk = destination.disk;
    disk.unnamed_files = true;
    if (c.name_taken) disk.add_file("OUT000.xmi", Bytes(5000, 'o'));
    if (c.failing != FakeDisk::kCalls) disk.fail(c.failing, 1);
    EXPECT_EQ(destination.write(bytes), c.expected) << c.name;
    const bool written = c.expected == RunFailure::kNone;
    EXPECT_EQ(disk.files.size(), written || c.name_taken ? 2u : 1u) << c.name;
    if (written) {
      EXPECT_EQ(disk.contents("OUT000.xmi"), bytes) << c.name;
    }
    EXPECT_EQ(disk.calls(FakeDisk::kCreate), c.creates) << c.name;
    EXPECT_EQ(disk.calls(FakeDisk::kRename), c.renames) << c.name;
    EXPECT_EQ(disk.open_handles(), 0) << c.name;
  }
}

// A name taken between the start of a file and its link is replaced, as one taken before, but
// never by the source, whether the name was looked at or was known to be free at the start.
TEST(SongFile, ANameTakenMeanwhileIsReplacedUnlessItIsTheSource) {
  for (const bool lists_folders : {false, true}) {
    for (const bool by_the_source : {false, true}) {
      Destination destination;
      FakeDisk& disk = destination.disk;
      disk.unnamed_files = true;
      disk.lists_folders = lists_folders;
      SongFile file(disk);
      ASSERT_EQ(file.create("OUT000.xmi", destination.sources, destination.kSource).kind,
                RunFailure::kNone);
      EXPECT_EQ(disk.calls(FakeDisk::kLook), lists_folders ? 0 : 1);
      const Bytes bytes(100, 'n');
      EXPECT_TRUE(file.take(bytes.data(), bytes.size()));
      if (by_the_source) {
        disk.add_link("OUT000.xmi", "SOURCE");
      } else {
        disk.add_file("OUT000.xmi", Bytes(7, 'o'));
      }
      EXPECT_EQ(file.commit().kind,
                by_the_source ? RunFailure::kWouldOverwriteSource : RunFailure::kNone);
      EXPECT_EQ(disk.contents("OUT000.xmi"), by_the_source ? Bytes(100, 's') : bytes);
      EXPECT_EQ(disk.contents("SOURCE"), Bytes(100, 's'));
      EXPECT_EQ(disk.files.size(), 2u);
    }
  }
}

// The song's file as a run writes it, through every block size's way of cutting the song.
TEST(SongFile, ARunWritesTheStandAloneFileOfEachSong) {
  for (uint32_t length : {256u, 301u, 70001u}) {  // even, odd (pad byte), over 64 KiB
    const Bytes song = fixture::song_of_length(length);
    for (size_t max_read : {size_t{7}, size_t{64}, SIZE_MAX}) {
      FakeDisk disk;
      disk.max_read = max_read;
      disk.add_file("SOURCE", hide(song));
      EXPECT_EQ(run_tool(disk, {"SOURCE"}).status, 0);
      EXPECT_EQ(disk.contents("SOURC000.xmi"), fixture::standalone_xmi(song)) << length;
      EXPECT_EQ(disk.files.size(), 2u) << "a temporary file was left";
    }
  }
}

TEST(SongFile, ARunWritesOnlyTheBytesThereAreOfASongCutShort) {
  const Bytes song = fixture::song_of_length(301);
  FakeDisk disk;
  disk.add_file("SOURCE", Bytes(song.begin(), song.begin() + 200));
  EXPECT_EQ(run_tool(disk, {"SOURCE"}).status, 0);
  const Bytes whole = fixture::standalone_xmi(song);
  EXPECT_EQ(disk.contents("SOURC000.xmi"), Bytes(whole.begin(), whole.begin() + 40 + 194));
}

// A write failing at any point of a run's song leaves no file of it.
TEST(SongFile, ARunsFailedWriteLeavesNoFileOfTheSong) {
  for (int nth : {1, 2, 5}) {  // the header, the song's first block, a later one
    FakeDisk disk;
    disk.max_read = 64;
    disk.add_file("SOURCE", hide(fixture::song_of_length(3001)));
    disk.fail(FakeDisk::kWrite, nth);
    EXPECT_EQ(run_tool(disk, {"SOURCE"}).status, 1) << nth;
    EXPECT_EQ(disk.files.size(), 1u) << nth;
    EXPECT_EQ(disk.open_handles(), 0) << nth;
  }
}

}  // namespace

}  // namespace sngcut
