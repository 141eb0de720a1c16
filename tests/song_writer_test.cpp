// Tests of writing one song file: its bytes, its name's checks, and every failing call.
#include "song_writer.h"

#include <gtest/gtest.h>

#include "fake_disk.h"
#include "xmi_fixture.h"

namespace {

using fixture::Bytes;

// A disk holding SOURCE, and a scanner that has found its first song.
struct FirstSong {
  // The small default block makes even a short song span several blocks. The EXPECTs don't stop
  // the constructor, so a failed open shows up along with whatever follows from it.
  explicit FirstSong(const Bytes& source, size_t block_size = 64) {
    disk.add_file("SOURCE", source);
    EXPECT_TRUE(disk.open_source("SOURCE", &file, &identity, &size));
    scanner = std::make_unique<SongScanner>(disk, file, 0, block_size);
    EXPECT_EQ(scanner->next(&song), ScanResult::kFound);
  }
  WriteResult write(const std::string& name = "OUT000.xmi") {
    return write_song(disk, *scanner, song, name, identity);
  }

  // Declared before the scanner, hence destroyed after it: the scanner is built on this disk.
  FakeDisk disk;
  FileHandle file = 0;
  FileIdentity identity;
  int64_t size = 0;
  std::unique_ptr<SongScanner> scanner;
  Song song;
};

// Filler on both sides means that a copy starting too early or running too far would bring foreign
// bytes into the output.
Bytes hide(const Bytes& song) {
  fixture::Blob blob;
  blob.filler(333).song(song).filler(100);
  return blob.data();
}

TEST(WriteSong, WritesTheStandAloneFileOfTheSong) {
  for (uint32_t length : {256u, 301u, 70001u}) {  // even, odd (pad byte), over 64 KiB
    const Bytes song = fixture::song_of_length(length);
    FirstSong first(hide(song));
    EXPECT_EQ(first.write(), WriteResult::kWritten);
    EXPECT_EQ(first.disk.contents("OUT000.xmi"), fixture::standalone_xmi(song)) << length;
    // The source and the song file, nothing else.
    EXPECT_EQ(first.disk.files.size(), 2u) << "a temporary file was left";
    EXPECT_EQ(first.disk.open_handles(), 1);  // the source
  }
}

TEST(WriteSong, WritesOnlyTheBytesThereAreOfASongCutShort) {
  const Bytes song = fixture::song_of_length(301);
  FirstSong first(Bytes(song.begin(), song.begin() + 200));
  EXPECT_EQ(first.write(), WriteResult::kCutShort);
  const Bytes whole = fixture::standalone_xmi(song);
  // The 40 header bytes already hold FORM and the high half of its length, the first 6 of the
  // song's 200 bytes, so 194 remain to copy. No pad byte follows, though 301 is odd.
  EXPECT_EQ(first.disk.contents("OUT000.xmi"), Bytes(whole.begin(), whole.begin() + 40 + 194));
}

TEST(WriteSong, ReplacesAnExistingFile) {
  const Bytes song = fixture::song_of_length(256);
  FirstSong first(hide(song));
  // Longer than the new song file, so any old bytes left at its end would show in the comparison.
  first.disk.add_file("OUT000.xmi", Bytes(5000, 'o'));
  first.disk.add_file("OUT000.xmi.tmp", Bytes(3, 't'));  // left by an earlier run
  EXPECT_EQ(first.write(), WriteResult::kWritten);
  EXPECT_EQ(first.disk.contents("OUT000.xmi"), fixture::standalone_xmi(song));
  // Another run's leftover is neither reused nor removed.
  EXPECT_EQ(first.disk.contents("OUT000.xmi.tmp"), Bytes(3, 't'));
}

TEST(WriteSong, RefusesToWriteOverTheSource) {
  FirstSong first(hide(fixture::song_of_length(256)));
  const Bytes before = first.disk.contents("SOURCE");
  // The name differs from the source's, so only a check of the file's identity can catch this.
  first.disk.add_link("OUT000.xmi", "SOURCE");  // another name of the same file
  EXPECT_EQ(first.write(), WriteResult::kIsSource);
  EXPECT_EQ(first.write("SOURCE"), WriteResult::kIsSource);
  EXPECT_EQ(first.disk.contents("SOURCE"), before);
  // Refusing after a file had been created would be too late, so the check must come first.
  EXPECT_EQ(first.disk.calls(FakeDisk::kCreate), 0);
}

// Each case arms one failing call on a fresh disk. Afterwards only the source may remain, as the
// one file and the one open handle, whichever step failed.
TEST(WriteSong, FailuresLeaveNoFileBehind) {
  struct {
    FakeDisk::Call call;
    int nth;
    WriteResult expected;
  } const cases[] = {
      {FakeDisk::kCreate, 1, WriteResult::kCreateFailed},
      {FakeDisk::kWrite, 1, WriteResult::kWriteFailed},  // the header
      {FakeDisk::kWrite, 2, WriteResult::kWriteFailed},  // the song's first block
      {FakeDisk::kWrite, 5, WriteResult::kWriteFailed},
      {FakeDisk::kClose, 1, WriteResult::kWriteFailed},
      {FakeDisk::kRename, 1, WriteResult::kCreateFailed},
      {FakeDisk::kRead, 3, WriteResult::kReadFailed},
  };
  for (const auto& c : cases) {
    // Long enough, at 64 bytes a block, for the later reads and writes in the table to happen.
    FirstSong first(hide(fixture::song_of_length(3001)));
    first.disk.fail(c.call, c.nth);
    EXPECT_EQ(first.write(), c.expected) << c.call << " #" << c.nth;
    EXPECT_EQ(first.disk.files.size(), 1u) << c.call << " #" << c.nth;
    EXPECT_EQ(first.disk.open_handles(), 1) << c.call << " #" << c.nth;
  }
}

TEST(WriteSong, AFolderOfTheNameIsNotReplaced) {
  FirstSong first(hide(fixture::song_of_length(256)));
  first.disk.folders.push_back("OUT000.xmi");
  EXPECT_EQ(first.write(), WriteResult::kCreateFailed);
  // The fake disk lists folders apart from files, so the one file is the source and no temporary
  // file stayed behind.
  EXPECT_EQ(first.disk.files.size(), 1u);
}

}  // namespace
