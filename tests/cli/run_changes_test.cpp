// Tests of runs over a source that another program cuts short or overwrites while it is searched,
// by one thread and by workers that keep their blocks or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "fake_disk.h"
#include "find/scan_choice.h"
#include "run_test_helpers.h"
#include "test_helpers.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

using fixture::Bytes;

namespace {

// Another program cuts a source short or writes zeros over it once the workers have read its
// first song, as that song's file is made: the song's marker is at 18.
struct SourceChange {
  const char* name;
  std::function<void(Bytes&)> change;
};
constexpr int64_t kChangedMarker = 18;
const SourceChange kSourceChanges[] = {
    {"cut before its marker", [](Bytes& bytes) { bytes.resize(kChangedMarker - 3); }},
    {"cut in its middle", [](Bytes& bytes) { bytes.resize(kChangedMarker + 100); }},
    {"zeros over it",
     [](Bytes& bytes) { std::fill(bytes.begin() + kChangedMarker, bytes.end(), 0); }},
};

// Makes the change to `name` at the first song file's creation, once the workers have read it
// all.
void change_at_first_song(FakeDisk& disk, const std::string& name, const SourceChange& c) {
  const int64_t size = static_cast<int64_t>(disk.contents(name).size());
  disk.before_create = [&disk, name, size, c, done = false]() mutable {
    if (done) return;
    done = true;
    disk.wait_until_read(size);
    disk.rewrite(name, c.change);
  };
}

ScanTuning small_blocks_for_workers(bool keep_blocks) {
  ScanTuning tuning;
  tuning.block_size = 512;
  tuning.parallel_minimum_size = 0;
  tuning.workers_keep_blocks = keep_blocks;
  return tuning;
}

TEST(Run, ASourceChangedWhileItIsSearchedGivesTheSongsAsTheSearchReadThem) {
  const Bytes song = fixture::song_of_length(301);
  Bytes source(10, 'a');
  fixture::append(source, song);
  source.resize(source.size() + 10, 'a');
  for (const SourceChange& c : kSourceChanges) {
    FakeDisk disk;
    disk.add_file("SONGS.DAT", source);
    change_at_first_song(disk, "SONGS.DAT", c);
    const ToolRun output = run_tool(disk, {"-T2", "SONGS.DAT"}, small_blocks_for_workers(true));
    EXPECT_NE(disk.contents("SONGS.DAT"), source) << c.name;
    EXPECT_EQ(output.status, 0) << c.name;
    EXPECT_EQ(output.err, "") << c.name;
    EXPECT_EQ(output.out, report(kChangedMarker, 301)) << c.name;
    EXPECT_EQ(disk.contents("SONGS000.xmi"), fixture::standalone_xmi(song)) << c.name;
  }
}

TEST(Run, ASongThatChangedWhileItWasReadGetsNoFileAndEndsItsSource) {
  if (!parallel_scan_built()) GTEST_SKIP() << "built without threads: no song is read twice";
  // Songs read a second time, as where only one worker runs.
  const Bytes first = fixture::song_of_length(301);
  const Bytes second = fixture::song_of_length(256);
  Bytes a(10, 'a');
  fixture::append(a, first);
  fixture::append(a, second);
  fixture::Blob b;
  b.filler(100).song(second);
  for (const SourceChange& c : kSourceChanges) {
    FakeDisk disk;
    disk.add_file("A.DAT", a);
    disk.add_file("B.DAT", b.data());
    change_at_first_song(disk, "A.DAT", c);
    const ToolRun output =
        run_tool(disk, {"-T2", "--midi", "A.DAT", "B.DAT"}, small_blocks_for_workers(false));
    EXPECT_EQ(output.status, 0) << c.name;
    // Not counted: no file was written.
    EXPECT_EQ(output.err,
              "Warning: song at position 16 changed while it was read\n"
              "sngcut: A.DAT: song at position 16 changed while it was read\n"
              "sngcut: 1 song written, 2 sources read\n")
        << c.name;
    EXPECT_EQ(output.out,
              "A.DAT:\n" + report(kChangedMarker, 301) + "\nB.DAT:\n" + report(b.markers()[0], 256))
        << c.name;
    EXPECT_FALSE(disk.exists("A000.xmi")) << c.name;
    EXPECT_FALSE(disk.exists("A000.mid")) << c.name;
    EXPECT_FALSE(disk.exists("A001.xmi")) << c.name;
    EXPECT_EQ(disk.contents("B000.xmi"), fixture::standalone_xmi(second)) << c.name;
    EXPECT_TRUE(disk.exists("B000.mid")) << c.name;
    EXPECT_EQ(disk.open_handles(), 0) << c.name;
  }
}

}  // namespace

}  // namespace sngcut
