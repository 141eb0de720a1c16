// Tests of whole runs over a source, on the in-memory disk: what is reported and written.
#include "cli/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake_disk.h"
#include "find/scan_choice.h"
#include "midi/xmidi_to_smf.h"
#include "test_helpers.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

using fixture::Bytes;

ToolRun run(FakeDisk& disk, std::vector<const char*> args) {
  return run_tool(disk, args);
}

std::string report(int64_t marker, uint32_t length) {
  return report_line(marker, length);
}

TEST(Run, AMissingSourceIsReportedBeforeTheMinimumIsRead) {
  FakeDisk disk;
  const ToolRun output = run(disk, {"SONGS.DAT", "300"});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err,
            "Couldn't open input file!\nsngcut: SONGS.DAT: No such file or directory\n");
}

TEST(Run, ReportsAndWritesEverySong) {
  const Bytes first = fixture::song_of_length(256);
  const Bytes second = fixture::song_of_length(1001);
  fixture::Blob blob;
  blob.filler(100).song(first).filler(50).song(second).filler(9);
  FakeDisk disk;
  disk.add_file("data/SONGS.DAT", blob.data());
  const ToolRun output = run(disk, {"data/SONGS.DAT"});
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.err, "");
  EXPECT_EQ(output.out, report(blob.markers()[0], 256) + report(blob.markers()[1], 1001));
  EXPECT_EQ(disk.contents("data/SONGS000.xmi"), fixture::standalone_xmi(first));
  EXPECT_EQ(disk.contents("data/SONGS001.xmi"), fixture::standalone_xmi(second));
  EXPECT_EQ(disk.files.size(), 3u);
  EXPECT_EQ(disk.open_handles(), 0);
}

TEST(Run, TheWorkedExample) {
  Bytes source(100, 'a');
  fixture::append(source, fixture::bare_marker(256));
  source.resize(400, 'a');
  FakeDisk disk;
  disk.add_file("MUSIC.DAT", source);
  const ToolRun output = run(disk, {"MUSIC.DAT"});
  EXPECT_EQ(output.out, "Found xmi-song at position: 106, length: 258 Bytes\n");
  EXPECT_EQ(disk.contents("MUSIC000.xmi").size(), 298u);
}

// Songs of lengths 100, 101 and 102 under each form of the minimum.
TEST(Run, WritesOnlySongsLongerThanTheMinimum) {
  fixture::Blob blob;
  blob.filler(10).song(fixture::song_of_length(100)).song(fixture::song_of_length(101));
  blob.song(fixture::song_of_length(102)).filler(10);
  struct {
    std::vector<const char*> args;
    std::vector<uint32_t> written;
  } const cases[] = {
      {{"S.DAT"}, {100, 101, 102}},    {{"S.DAT", "100"}, {101, 102}},
      {{"S.DAT", "101"}, {102}},       {{"S.DAT", "102"}, {}},
      {{"S.DAT", "+101"}, {102}},      {{"S.DAT", "-1"}, {100, 101, 102}},
      {{"-s", "101", "S.DAT"}, {102}}, {{"S.DAT", "--min-size=100"}, {101, 102}},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.add_file("S.DAT", blob.data());
    const ToolRun output = run(disk, c.args);
    std::string expected;
    for (size_t i = 0; i < c.written.size(); ++i) {
      expected += report(blob.markers()[c.written[i] - 100], c.written[i]);
      EXPECT_EQ(disk.contents("S00" + std::to_string(i) + ".xmi").size(),
                c.written[i] + 42 + c.written[i] % 2);
    }
    EXPECT_EQ(output.out, expected) << c.args.size();
    EXPECT_EQ(disk.files.size(), 1 + c.written.size());
    EXPECT_EQ(output.status, 0);
  }
}

TEST(Run, EmptySongsNeedANegativeMinimum) {
  FakeDisk disk;
  Bytes source = fixture::bare_marker(0);
  fixture::append(source, fixture::bare_marker(0));
  disk.add_file("Z.DAT", source);
  EXPECT_EQ(run(disk, {"Z.DAT"}).out, "");
  const ToolRun output = run(disk, {"Z.DAT", "-5"});
  EXPECT_EQ(output.out, report(8, 0) + report(24, 0));
  EXPECT_EQ(disk.contents("Z001.xmi").size(), 42u);
}

TEST(Run, ASongCutShortIsWrittenWithAWarning) {
  const Bytes song = fixture::song_of_length(1000);
  FakeDisk disk;
  disk.add_file("CUT.DAT", Bytes(song.begin(), song.begin() + 600));
  const ToolRun output = run(disk, {"CUT.DAT"});
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out, report(8, 1000));
  EXPECT_EQ(output.err, "Warning: song at position 6 runs past the end of the input file!\n");
  EXPECT_EQ(disk.contents("CUT000.xmi").size(), 40u + 594);
}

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

TEST(Run, CountsPastNineHundredNinetyNine) {
  fixture::Blob blob;
  const Bytes song = fixture::song_of_length(60);
  for (int i = 0; i < 1002; ++i) blob.song(song);
  FakeDisk disk;
  disk.add_file("MANY", blob.data());
  EXPECT_EQ(run(disk, {"MANY"}).status, 0);
  for (const char* name : {"MANY000.xmi", "MANY010.xmi", "MANY100.xmi", "MANY999.xmi",
                           "MANY1000.xmi", "MANY1001.xmi"}) {
    EXPECT_TRUE(disk.exists(name)) << name;
  }
  EXPECT_EQ(disk.files.size(), 1003u);
}

TEST(Run, NeverWritesOverTheSource) {
  fixture::Blob blob;
  blob.filler(20).song(fixture::song_of_length(300)).filler(20);
  FakeDisk disk;
  disk.add_file("MUSIC000.xmi", blob.data());
  const ToolRun output = run(disk, {"MUSIC000.xmi"});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.err,
            "Output file would overwrite input file!\n"
            "sngcut: MUSIC000.xmi: is the input file itself\n");
  EXPECT_EQ(disk.contents("MUSIC000.xmi"), blob.data());
  EXPECT_EQ(disk.files.size(), 1u);
}

// Each failing call ends the run with its message; files written before it stay.
TEST(Run, FailuresEndTheRunWithTheirMessage) {
  fixture::Blob blob;
  blob.filler(2000).song(fixture::song_of_length(300)).filler(2000);
  blob.song(fixture::song_of_length(5000)).filler(100);
  struct {
    FakeDisk::Call call;
    int nth;
    const char* message;
    size_t files_left;
  } const cases[] = {
      {FakeDisk::kOpenSource, 1, "Couldn't open input file!\nsngcut: G.DAT: Input/output error\n",
       1},
      {FakeDisk::kRead, 1, "Error reading input file!\nsngcut: G.DAT: Input/output error\n", 1},
      {FakeDisk::kCreate, 1, "Error creating output file!\nsngcut: G000.xmi: Input/output error\n",
       1},
      {FakeDisk::kCreate, 2, "Error creating output file!\nsngcut: G001.xmi: Input/output error\n",
       2},
      // A song's header goes out with its data: one write a song here.
      {FakeDisk::kWrite, 2,
       "Error writing output file!\nsngcut: G001.xmi: No space left on device\n", 2},
      // The first close is of the look at what the source is.
      {FakeDisk::kClose, 3, "Error writing output file!\nsngcut: G001.xmi: Input/output error\n",
       2},
      {FakeDisk::kRename, 2, "Error creating output file!\nsngcut: G001.xmi: Input/output error\n",
       2},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.add_file("G.DAT", blob.data());
    disk.fail(c.call, c.nth);
    const ToolRun output = run(disk, {"G.DAT"});
    EXPECT_EQ(output.status, 1) << c.call << " #" << c.nth;
    EXPECT_EQ(output.err, c.message) << c.call << " #" << c.nth;
    EXPECT_EQ(disk.files.size(), c.files_left) << c.call << " #" << c.nth;
    EXPECT_EQ(disk.contents("G.DAT"), blob.data());
  }
}

// Options around the classic command line.
TEST(RunOptions, ChangeWhereAndWhetherSongsAreWritten) {
  const Bytes first = fixture::song_of_length(256);
  const Bytes cut = fixture::song_of_length(1000);
  fixture::Blob blob;
  blob.filler(100).song(first).filler(50);
  const int64_t cut_marker = static_cast<int64_t>(blob.data().size()) + 8;
  blob.bytes(Bytes(cut.begin(), cut.begin() + 500));
  const std::string reports = report(blob.markers()[0], 256) + report(cut_marker, 1000);
  const std::string warning = "Warning: song at position " + std::to_string(cut_marker - 2) +
                              " runs past the end of the input file!\n";
  struct {
    std::vector<const char*> args;
    std::string out;
    std::vector<std::string> files;  // besides the source
  } const cases[] = {
      {{"d/G.DAT"}, reports, {"d/G000.xmi", "d/G001.xmi"}},
      {{"-o", "out/x", "d/G.DAT"}, reports, {"out/x/G000.xmi", "out/x/G001.xmi"}},
      {{"--output-dir=out", "d/G.DAT"}, reports, {"out/G000.xmi", "out/G001.xmi"}},
      {{"--output-dir", "out", "d/G.DAT"}, reports, {"out/G000.xmi", "out/G001.xmi"}},
      {{"-oout", "d/G.DAT", "256"}, report(cut_marker, 1000), {"out/G000.xmi"}},
      {{"-n", "d/G.DAT"}, reports, {}},
      {{"--list", "-o", "out", "d/G.DAT"}, reports, {}},
      {{"-q", "d/G.DAT"}, "", {"d/G000.xmi", "d/G001.xmi"}},
      {{"-nq", "d/G.DAT"}, "", {}},
      {{"--quiet", "--", "d/G.DAT"}, "", {"d/G000.xmi", "d/G001.xmi"}},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.add_file("d/G.DAT", blob.data());
    const ToolRun output = run_tool(disk, c.args);
    const std::string context = c.args[0];
    EXPECT_EQ(output.status, 0) << context;
    EXPECT_EQ(output.out, c.out) << context;
    EXPECT_EQ(output.err, warning) << context;  // warnings go on whatever the options
    EXPECT_EQ(disk.files.size(), 1 + c.files.size()) << context;
    for (const std::string& name : c.files) EXPECT_TRUE(disk.exists(name)) << context << name;
  }
  FakeDisk disk;
  disk.add_file("d/G.DAT", blob.data());
  run_tool(disk, {"-o", "a/b/c", "d/G.DAT"});
  EXPECT_EQ(disk.folders, (std::vector<std::string>{"a", "a/b", "a/b/c"}));
}

TEST(RunOptions, AFolderThatCantBeMadeIsAnError) {
  FakeDisk disk;
  disk.add_file("G.DAT", fixture::song_of_length(300));
  disk.fail(FakeDisk::kMakeFolder, 1);
  const ToolRun output = run_tool(disk, {"-o", "out", "G.DAT"});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.err, "Error creating output file!\nsngcut: out: Permission denied\n");
}

using fixture::form_data;

TEST(Midi, EachSongGetsAMidiFileBesideIt) {
  const Bytes first = fixture::song_of_length(256);
  const Bytes second = fixture::song_of_length(1001);
  const Bytes cut = fixture::song_of_length(900);
  fixture::Blob blob;
  blob.filler(100).song(first).bytes(fixture::bare_marker(40)).filler(40).song(second);
  const int64_t not_a_song = blob.markers()[0] + 256 + 8;
  const int64_t cut_marker = static_cast<int64_t>(blob.data().size()) + 8;
  blob.bytes(Bytes(cut.begin(), cut.begin() + 300));
  FakeDisk disk;
  disk.add_file("G.DAT", blob.data());
  const ToolRun output = run(disk, {"--midi", "-o", "out", "G.DAT"});
  EXPECT_EQ(output.status, 0);
  // The song cut short is converted as far as its events go.
  EXPECT_EQ(output.err, "Warning: song at position " + std::to_string(not_a_song - 2) +
                            " has no playable XMIDI sequence, no MIDI written\n"
                            "Warning: song at position " +
                            std::to_string(cut_marker - 2) +
                            " runs past the end of the input file!\n");
  const Bytes first_data = form_data(first), second_data = form_data(second);
  const Bytes cut_data(cut.begin() + 8, cut.begin() + 300);
  EXPECT_EQ(disk.contents("out/G000.mid"), *xmidi_to_smf(first_data.data(), first_data.size()));
  EXPECT_EQ(disk.contents("out/G002.mid"), *xmidi_to_smf(second_data.data(), second_data.size()));
  EXPECT_EQ(disk.contents("out/G003.mid"), *xmidi_to_smf(cut_data.data(), cut_data.size()));
  for (const char* name : {"out/G000.xmi", "out/G001.xmi", "out/G002.xmi", "out/G003.xmi"}) {
    EXPECT_TRUE(disk.exists(name)) << name;
  }
  EXPECT_EQ(disk.files.size(), 8u);  // the source, four song files, three MIDI files
}

TEST(Midi, ListingWritesNeither) {
  fixture::Blob blob;
  blob.filler(10).song(fixture::song_of_length(256));
  FakeDisk disk;
  disk.add_file("G.DAT", blob.data());
  const ToolRun output = run(disk, {"-m", "-n", "G.DAT"});
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out, report(blob.markers()[0], 256));
  EXPECT_EQ(disk.files.size(), 1u);
}

TEST(Midi, IsWrittenWholeOrNotAtAll) {
  fixture::Blob blob;
  blob.filler(10).song(fixture::song_of_length(256)).song(fixture::song_of_length(300));
  struct {
    FakeDisk::Call call;
    int nth;
    const char* message;
  } const cases[] = {
      {FakeDisk::kCreate, 2, "Error creating output file!\nsngcut: G000.mid: Input/output error\n"},
      {FakeDisk::kWrite, 2,
       "Error writing output file!\nsngcut: G000.mid: No space left on device\n"},
      {FakeDisk::kRename, 2, "Error creating output file!\nsngcut: G000.mid: Input/output error\n"},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.add_file("G.DAT", blob.data());
    disk.fail(c.call, c.nth);
    const ToolRun output = run(disk, {"--midi", "G.DAT"});
    EXPECT_EQ(output.status, 1) << c.call;
    EXPECT_EQ(output.err, c.message) << c.call;
    EXPECT_EQ(disk.files.size(), 2u) << c.call;  // the source and the first song's file
    EXPECT_TRUE(disk.exists("G000.xmi")) << c.call;
  }
}

TEST(Midi, ASongTooLargeToConvertIsToldSo) {
  const uint32_t length = (uint32_t{64} << 20) + 2;
  Bytes source = fixture::bare_marker(length);
  source.resize(source.size() + length - 8);
  FakeDisk disk;
  disk.add_file("BIG.DAT", std::move(source));
  const ToolRun output = run(disk, {"--midi", "BIG.DAT"});
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.err, "Warning: song at position 6 is larger than 64 MiB, no MIDI written\n");
  EXPECT_TRUE(disk.exists("BIG000.xmi"));
  EXPECT_FALSE(disk.exists("BIG000.mid"));
}

// "-" reads standard input, whose songs are stdin000.xmi, ... in the current folder or in -o's.
TEST(Run, ADashIsStandardInput) {
  const Bytes song = fixture::song_of_length(256);
  fixture::Blob blob;
  blob.filler(100).song(song).filler(9);
  struct {
    std::vector<const char*> args;
    const char* written;
  } const cases[] = {
      {{"-"}, "stdin000.xmi"},
      {{"-o", "out", "-"}, "out/stdin000.xmi"},
      {{"--midi", "-"}, "stdin000.mid"},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.standard_input->assign(blob.data().begin(), blob.data().end());
    const ToolRun output = run(disk, c.args);
    EXPECT_EQ(output.status, 0) << c.written;
    EXPECT_EQ(output.out, report(blob.markers()[0], 256)) << c.written;
    EXPECT_TRUE(disk.exists(c.written)) << c.written;
  }
  FakeDisk disk;
  disk.fail(FakeDisk::kRead, 1);
  EXPECT_EQ(run(disk, {"-"}).err,
            "Error reading input file!\nsngcut: standard input: Input/output error\n");
}

// Several sources: each one's report lines under its name, a missing one reported and passed
// over, a closing summary, status 1.
TEST(Batch, DoesEverySourceInTurn) {
  const Bytes first = fixture::song_of_length(256);
  const Bytes second = fixture::song_of_length(301);
  fixture::Blob a, c;
  a.filler(100).song(first);
  c.filler(50).song(second).song(first);
  FakeDisk disk;
  disk.add_file("A.DAT", a.data());
  disk.add_file("d/C.DAT", c.data());
  const ToolRun output = run(disk, {"A.DAT", "MISSING.DAT", "d/C.DAT"});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.out, "A.DAT:\n" + report(a.markers()[0], 256) + "\nMISSING.DAT:\n\nd/C.DAT:\n" +
                            report(c.markers()[0], 301) + report(c.markers()[1], 256));
  EXPECT_EQ(output.err,
            "Couldn't open input file!\nsngcut: MISSING.DAT: No such file or directory\n"
            "sngcut: 3 songs written, 2 sources read, 1 failed\n");
  EXPECT_EQ(disk.contents("A000.xmi"), fixture::standalone_xmi(first));
  EXPECT_EQ(disk.contents("d/C000.xmi"), fixture::standalone_xmi(second));
  EXPECT_EQ(disk.contents("d/C001.xmi"), fixture::standalone_xmi(first));

  // Quiet: no report lines, no headers, no summary; the failure still said.
  FakeDisk again;
  again.add_file("A.DAT", a.data());
  const ToolRun quiet = run(again, {"-q", "A.DAT", "MISSING.DAT"});
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err,
            "Couldn't open input file!\nsngcut: MISSING.DAT: No such file or directory\n");
}

// Only a source with a song or a message gets a header, just before it; -q and --json print
// none.
TEST(Batch, HeadsOnlySourcesWithSomethingToSay) {
  const Bytes song = fixture::song_of_length(256);
  fixture::Blob with_song;
  with_song.filler(100).song(song);
  Bytes cut_short(song.begin(), song.begin() + 100);
  cut_short.insert(cut_short.begin(), 10, 'x');
  const std::string found = report(with_song.markers()[0], 256);
  const std::string cut = report(18, 256);
  const std::string missing =
      "Couldn't open input file!\nsngcut: MISSING.DAT: No such file or directory\n";
  struct {
    std::vector<const char*> args;
    std::string out, err;
  } const cases[] = {
      {{"A.DAT", "E.DAT", "C.DAT"},
       "A.DAT:\n" + found + "\nC.DAT:\n" + found,
       "sngcut: 2 songs found, 3 sources read\n"},
      {{"E.DAT", "A.DAT", "F.DAT"}, "A.DAT:\n" + found, "sngcut: 1 song found, 3 sources read\n"},
      {{"E.DAT", "T.DAT"},
       "T.DAT:\n" + cut,
       "Warning: song at position 16 runs past the end of the input file!\n"
       "sngcut: 1 song found, 2 sources read\n"},
      {{"E.DAT", "MISSING.DAT", "A.DAT"},
       "MISSING.DAT:\n\nA.DAT:\n" + found,
       missing + "sngcut: 1 song found, 2 sources read, 1 failed\n"},
      {{"-q", "E.DAT", "MISSING.DAT", "A.DAT"}, "", missing},
      {{"-j", "E.DAT", "A.DAT", "C.DAT"}, "", "sngcut: 2 songs found, 3 sources read\n"},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.add_file("A.DAT", with_song.data());
    disk.add_file("C.DAT", with_song.data());
    disk.add_file("E.DAT", Bytes(5000, 'e'));
    disk.add_file("F.DAT", Bytes(3000, 'f'));
    disk.add_file("T.DAT", cut_short);
    std::vector<const char*> args = {"--list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun output = run(disk, args);
    const std::string context = c.args[0] + std::string(" ") + c.args[1];
    if (c.args[0] == std::string("-j")) {
      EXPECT_EQ(std::count(output.out.begin(), output.out.end(), '\n'), 2) << output.out;
      EXPECT_EQ(output.out.find(".DAT:\n"), std::string::npos) << output.out;
    } else {
      EXPECT_EQ(output.out, c.out) << context;
    }
    EXPECT_EQ(output.err, c.err) << context;
  }
}

TEST(Batch, AWriteFailureStopsTheRun) {
  fixture::Blob blob;
  blob.filler(100).song(fixture::song_of_length(256));
  FakeDisk disk;
  disk.add_file("A.DAT", blob.data());
  disk.add_file("B.DAT", blob.data());
  disk.fail(FakeDisk::kWrite, 1);
  const ToolRun output = run(disk, {"-q", "A.DAT", "B.DAT"});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.err, "Error writing output file!\nsngcut: A000.xmi: No space left on device\n");
  // Each is opened once to tell what it is before the run; A.DAT once more to be searched.
  EXPECT_EQ(disk.calls(FakeDisk::kOpenSource), 3) << "B.DAT was read after the disk was full";
}

// Where each source's songs go, and what is refused: no song file replaces a source or another
// source's song file, whatever the spelling. Each source's songs are of a length of its own, so
// that a file shows whose song it holds.
TEST(Batch, SongFilesNeverShareANameNorReplaceASource) {
  const auto source_of = [](std::vector<uint32_t> lengths) {
    fixture::Blob blob;
    for (const uint32_t length : lengths) blob.filler(10).song(fixture::song_of_length(length));
    return blob.data();
  };
  const auto song = [](uint32_t length) {
    return fixture::standalone_xmi(fixture::song_of_length(length));
  };
  const std::string clash =
      "sngcut: MUSIC.AD: its song files would replace those of 'MUSIC.XMI' (MUSIC000.xmi, ...); "
      "give each its own folder with -o DIR\n";
  struct {
    std::vector<const char*> args;
    int status;
    std::string err;
    std::map<std::string, uint32_t> files;  // written: the length of the song each holds
  } const cases[] = {
      // The second source is refused at its first song; the first's stay.
      {{"MUSIC.XMI", "MUSIC.AD"},
       1,
       clash + "sngcut: 1 song written, 1 source read, 1 failed\n",
       {{"MUSIC000.xmi", 300}}},
      {{"MUSIC.XMI", "./MUSIC.AD"},
       1,
       "sngcut: ./MUSIC.AD: its song files would replace those of 'MUSIC.XMI' (./MUSIC000.xmi, "
       "...); give each its own folder with -o DIR\n"
       "sngcut: 1 song written, 1 source read, 1 failed\n",
       {{"MUSIC000.xmi", 300}}},
      {{"-o", "out", "MUSIC.XMI", "MUSIC.AD"},
       1,
       "sngcut: MUSIC.AD: its song files would replace those of 'MUSIC.XMI' (out/MUSIC000.xmi, "
       "...); give each its own folder with -o DIR\n"
       "sngcut: 1 song written, 1 source read, 1 failed\n",
       {{"out/MUSIC000.xmi", 300}}},
      // A source without songs clashes with nothing.
      {{"MUSIC.XMI", "EMPTY/MUSIC.AD", "MUSIC.TXT"},
       0,
       "sngcut: 1 song written, 3 sources read\n",
       {{"MUSIC000.xmi", 300}}},
      {{"--list", "MUSIC.XMI", "MUSIC.AD"}, 0, "sngcut: 2 songs found, 2 sources read\n", {}},
      {{"MUSIC.XMI", "g/MUSIC.AD"},
       0,
       "sngcut: 2 songs written, 2 sources read\n",
       {{"MUSIC000.xmi", 300}, {"g/MUSIC000.xmi", 400}}},
      // With -o every source's songs go straight into DIR, however many there are.
      {{"-o", "out", "MUSIC.XMI"}, 0, "", {{"out/MUSIC000.xmi", 300}}},
      {{"-o", "out", "MT32MUS.DAT", "MT32SFX.DAT"},
       0,
       "sngcut: 3 songs written, 2 sources read\n",
       {{"out/MT32M000.xmi", 500}, {"out/MT32S000.xmi", 600}, {"out/MT32S001.xmi", 601}}},
      // One file given twice, by any name, is read once.
      {{"MUSIC.XMI", "./MUSIC.XMI"},
       0,
       "sngcut: ./MUSIC.XMI: given twice (also as 'MUSIC.XMI'), read once\n"
       "sngcut: 1 song written, 1 source read\n",
       {{"MUSIC000.xmi", 300}}},
      {{"MUSIC.XMI", "HARD.LNK", "SYM.LNK"},
       0,
       "sngcut: HARD.LNK: given twice (also as 'MUSIC.XMI'), read once\n"
       "sngcut: SYM.LNK: given twice (also as 'MUSIC.XMI'), read once\n"
       "sngcut: 1 song written, 1 source read\n",
       {{"MUSIC000.xmi", 300}}},
      // A song file that would be a later source is refused, and the run goes on.
      {{"-q", "GAME.DAT", "GAME001.xmi"},
       1,
       "Output file would overwrite input file!\n"
       "sngcut: GAME001.xmi: is another input file, 'GAME001.xmi'\n",
       {{"GAME000.xmi", 700}, {"GAME002.xmi", 702}, {"GAME0000.xmi", 800}}},
      {{"GAME.DAT", "GAME001.xmi"},
       1,
       "Output file would overwrite input file!\n"
       "sngcut: GAME001.xmi: is another input file, 'GAME001.xmi'\n"
       "sngcut: 3 songs written, 2 sources read, 1 song refused\n",
       {{"GAME000.xmi", 700}, {"GAME002.xmi", 702}, {"GAME0000.xmi", 800}}},
      // An earlier one too, by another name (a hard link is the file itself).
      {{"MUSIC.XMI", "G.DAT"},
       1,
       "Output file would overwrite input file!\n"
       "sngcut: G000.xmi: is another input file, 'MUSIC.XMI'\n"
       "sngcut: 2 songs written, 2 sources read, 1 song refused\n",
       {{"MUSIC000.xmi", 300}, {"G001.xmi", 901}}},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.folders = {"EMPTY", "g", "out"};
    disk.add_file("MUSIC.XMI", source_of({300}));
    disk.add_file("MUSIC.AD", source_of({400}));
    disk.add_file("EMPTY/MUSIC.AD", Bytes(100, 'e'));
    disk.add_file("MUSIC.TXT", Bytes(100, 't'));
    disk.add_file("g/MUSIC.AD", source_of({400}));
    disk.add_file("MT32MUS.DAT", source_of({500}));
    disk.add_file("MT32SFX.DAT", source_of({600, 601}));
    disk.add_link("HARD.LNK", "MUSIC.XMI");
    disk.add_symlink("SYM.LNK", "MUSIC.XMI");
    disk.add_file("GAME.DAT", source_of({700, 701, 702}));
    disk.add_file("GAME001.xmi", source_of({800}));
    disk.add_file("G.DAT", source_of({900, 901}));
    disk.add_link("G000.xmi", "MUSIC.XMI");
    const std::map<std::string, FakeDisk::Contents> before(disk.files.begin(), disk.files.end());
    const ToolRun output = run(disk, c.args);
    std::string context;
    for (const char* arg : c.args) context += std::string(arg) + " ";
    EXPECT_EQ(output.status, c.status) << context;
    EXPECT_EQ(output.err, c.err) << context;
    EXPECT_EQ(disk.files.size(), before.size() + c.files.size()) << context;
    for (const auto& [name, contents] : before) {
      EXPECT_EQ(disk.files.at(name), contents) << context << name;
      EXPECT_EQ(disk.contents(name), *contents) << context << name;
    }
    for (const auto& [name, length] : c.files) {
      EXPECT_EQ(disk.contents(name), song(length)) << context << name;
    }
  }
}

// A symbolic link named like a song file is replaced, not written through, even one that leads
// to the source; one given as the source is the source.
TEST(Batch, ASymbolicLinkOfASongFilesNameIsReplaced) {
  fixture::Blob blob;
  blob.filler(10).song(fixture::song_of_length(300));
  FakeDisk disk;
  disk.add_file("MUSIC.XMI", blob.data());
  disk.add_symlink("MUSIC000.xmi", "MUSIC.XMI");
  const ToolRun output = run(disk, {"MUSIC.XMI"});
  EXPECT_EQ(output.status, 0) << output.err;
  EXPECT_EQ(disk.symlinks.count("MUSIC000.xmi"), 0u);
  EXPECT_EQ(disk.contents("MUSIC000.xmi"), fixture::standalone_xmi(fixture::song_of_length(300)));
  EXPECT_EQ(disk.contents("MUSIC.XMI"), blob.data());

  FakeDisk given;
  given.add_file("MUSIC.XMI", blob.data());
  given.add_symlink("MUSIC000.xmi", "MUSIC.XMI");
  const ToolRun refusal = run(given, {"MUSIC000.xmi"});
  EXPECT_EQ(refusal.status, 1);
  EXPECT_EQ(refusal.err,
            "Output file would overwrite input file!\n"
            "sngcut: MUSIC000.xmi: is the input file itself\n");
  EXPECT_EQ(given.symlinks.count("MUSIC000.xmi"), 1u);
}

// -r: every file below a folder, in order, each one's songs in its own folder below -o's.
TEST(Batch, RecursiveFindsEveryFileBelowAFolder) {
  fixture::Blob blob;
  blob.filler(10).song(fixture::song_of_length(256));
  const auto lay_out_tree = [&](FakeDisk& disk) {
    disk.folders = {"GAME", "GAME/SOUND", "GAME/SOUND/DEEP", "GAME/EMPTY"};
    disk.add_file("GAME/SOUND/MUSIC.XMI", blob.data());
    disk.add_file("GAME/SOUND/DEEP/A.XMI", blob.data());
    disk.add_file("GAME/README.TXT", Bytes(100, 't'));  // no songs: no folder, no file
    disk.add_file("GAME/B.DAT", blob.data());
  };
  FakeDisk disk;
  lay_out_tree(disk);
  const ToolRun output = run(disk, {"-r", "-o", "out", "GAME"});
  EXPECT_EQ(output.status, 0) << output.err;
  const std::string song = report(blob.markers()[0], 256);
  // README.TXT, without songs, gets no header.
  EXPECT_EQ(output.out, "GAME/B.DAT:\n" + song + "\nGAME/SOUND/DEEP/A.XMI:\n" + song +
                            "\nGAME/SOUND/MUSIC.XMI:\n" + song);
  for (const char* name : {"out/B.DAT/B000.xmi", "out/SOUND/DEEP/A.XMI/A000.xmi",
                           "out/SOUND/MUSIC.XMI/MUSIC000.xmi"}) {
    EXPECT_EQ(disk.contents(name), fixture::standalone_xmi(fixture::song_of_length(256))) << name;
  }
  EXPECT_EQ(std::count(disk.folders.begin(), disk.folders.end(), "out/README.TXT"), 0);

  struct {
    std::vector<const char*> args;
    std::string err;
  } const refused[] = {
      {{"-r", "GAME"},
       "sngcut: -r needs -o DIR: song files written into the folders searched would be found "
       "again\nTry 'sngcut --help'.\n"},
      {{"-r", "-o", "GAME/SOUND/songs", "GAME"},
       "sngcut: the output folder 'GAME/SOUND/songs' is inside a folder being searched: its song "
       "files would be found again\nTry 'sngcut --help'.\n"},
      {{"-r", "-o", "GAME", "GAME"},
       "sngcut: the output folder 'GAME' is inside a folder being searched: its song files would "
       "be found again\nTry 'sngcut --help'.\n"},
  };
  for (const auto& c : refused) {
    FakeDisk tree;
    lay_out_tree(tree);
    const size_t files = tree.files.size();
    const ToolRun refusal = run(tree, c.args);
    EXPECT_EQ(refusal.status, 1) << c.args[1];
    EXPECT_EQ(refusal.err, c.err) << c.args[1];
    EXPECT_EQ(tree.files.size(), files) << c.args[1];
  }
  FakeDisk tree;
  lay_out_tree(tree);
  const ToolRun listed = run(tree, {"-r", "--list", "GAME"});  // nothing written: no -o needed
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "sngcut: 3 songs found, 4 sources read\n");
}

// A song the source cuts short plays as far as it goes but is not complete, even where the cut
// falls between its chunks; one whose events break off is incomplete. -v says which.
TEST(Describe, SongsCutShortOrBrokenOffAreNotComplete) {
  fixture::SongSpec with_branches;
  with_branches.chunks = {"TIMB", "EVNT", "RBRN"};
  const Bytes whole = fixture::song(with_branches);
  const Bytes cut_before_rbrn(whole.begin(), whole.end() - 10);  // RBRN: 8 + 2 bytes
  const Bytes cut_in_its_last_note(whole.begin(), whole.end() - 16);
  fixture::SongSpec broken_off;
  broken_off.end_of_track = false;
  Bytes breaks = fixture::song(broken_off);
  breaks.back() = 0xF1;  // a status XMIDI has not, after the notes
  struct {
    const char* name;
    Bytes source;
    std::string json;    // from "truncated" to "chunks"
    std::string suffix;  // of the -v line, after the chunks
  } const cases[] = {
      {"whole", whole, "\"truncated\":false,\"playable\":true,\"complete\":true,", "RBRN\n"},
      {"cut between its chunks", cut_before_rbrn,
       "\"truncated\":true,\"playable\":true,\"complete\":false,", "EVNT  cut short\n"},
      {"cut in its last note", cut_in_its_last_note,
       "\"truncated\":true,\"playable\":true,\"complete\":false,", "EVNT  cut short\n"},
      {"events broken off", breaks, "\"truncated\":false,\"playable\":true,\"complete\":false,",
       "EVNT  incomplete\n"},
  };
  for (const auto& c : cases) {
    for (const char* option : {"--json", "-v"}) {
      FakeDisk disk;
      disk.add_file("S.DAT", fixture::Blob().filler(50).song(c.source).data());
      const ToolRun output = run(disk, {option, "--list", "S.DAT"});
      EXPECT_EQ(output.status, 0) << c.name;
      const std::string& expected = option[1] == '-' ? c.json : c.suffix;
      EXPECT_NE(output.out.find(expected), std::string::npos)
          << c.name << " " << option << ": " << output.out;
    }
  }
}

// --json describes each song, written or listed, with every field; -v adds a line for people.
TEST(Describe, JsonAndVerboseDescribeEachSong) {
  const Bytes song = fixture::song(fixture::SongSpec{});
  fixture::Blob blob;
  blob.filler(100).song(song);
  const int64_t marker = blob.markers()[0];
  const std::string source = "d/\xFFsongs \"1\".DAT";  // not UTF-8, and quoted
  const std::string figures = "\"index\":0,\"position\":" + std::to_string(marker - 2) +
                              ",\"length\":" + std::to_string(song.size() - 6) +
                              ",\"form_offset\":" + std::to_string(marker - 8) +
                              ",\"form_length\":" + std::to_string(song.size() - 8);
  const std::string details =
      "\"truncated\":false,\"playable\":true,\"complete\":true,\"chunks\":[\"TIMB\",\"EVNT\"],"
      "\"duration\":1.250,\"notes\":3,\"channels\":[1,10],\"tempo\":500000,"
      "\"loops\":{\"count\":0,\"endless\":false}}\n";
  struct {
    std::vector<const char*> args;
    std::string out;
  } const cases[] = {
      {{"--json", "--list"},
       "{\"source\":\"d/\\u00ffsongs \\\"1\\\".DAT\",\"archive\":null,\"member\":null," + figures +
           ",\"file\":null,\"midi_file\":null,\"audio_file\":null," + details},
      {{"-j", "--midi"},
       "{\"source\":\"d/\\u00ffsongs \\\"1\\\".DAT\",\"archive\":null,\"member\":null," + figures +
           ",\"file\":\"d/\\u00ffsong000.xmi\",\"midi_file\":\"d/"
           "\\u00ffsong000.mid\",\"audio_file\":null," +
           details},
      {{"-v", "-n"},
       report(marker, static_cast<uint32_t>(song.size() - 8)) +
           "  0:01.3  3 notes  channels 1,10  TIMB EVNT\n"},
      {{"-v", "-q"}, ""},
      // -q quiets the report lines, not the JSON asked for.
      {{"-q", "--json"},
       "{\"source\":\"d/\\u00ffsongs \\\"1\\\".DAT\",\"archive\":null,\"member\":null," + figures +
           ",\"file\":\"d/\\u00ffsong000.xmi\",\"midi_file\":null,\"audio_file\":null," + details},
      {{"-q", "--json", "--list"},
       "{\"source\":\"d/\\u00ffsongs \\\"1\\\".DAT\",\"archive\":null,\"member\":null," + figures +
           ",\"file\":null,\"midi_file\":null,\"audio_file\":null," + details},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.add_file(source, blob.data());
    std::vector<const char*> args = c.args;
    args.push_back(source.c_str());
    const ToolRun output = run(disk, args);
    EXPECT_EQ(output.status, 0) << c.args[0] << " " << c.args[1] << ": " << output.err;
    EXPECT_EQ(output.out, c.out) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(output.err, "") << c.args[0] << " " << c.args[1];
  }
}

// -v adds nothing to --json: a note says so, and the run and its status are as without it.
TEST(Describe, VerboseWithJsonGetsANote) {
  fixture::Blob blob;
  blob.filler(100).song(fixture::song(fixture::SongSpec{}));
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"-v", "--json", "-n", "G.DAT"}, {"-qvj", "-n", "G.DAT"}}) {
    FakeDisk disk;
    disk.add_file("G.DAT", blob.data());
    const ToolRun output = run(disk, args);
    EXPECT_EQ(output.status, 0) << args[0];
    EXPECT_EQ(output.err,
              "sngcut: -v adds nothing to --json, whose lines hold the details already\n")
        << args[0];
    EXPECT_EQ(output.out.rfind("{\"source\":\"G.DAT\",", 0), 0u) << output.out;
    EXPECT_EQ(std::count(output.out.begin(), output.out.end(), '\n'), 1) << output.out;
  }
}

}  // namespace

}  // namespace sngcut
