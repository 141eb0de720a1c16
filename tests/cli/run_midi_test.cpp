// Tests of --midi in whole runs: a MIDI file beside each song, written whole or not at all.
#include <gtest/gtest.h>

#include <cstdint>

#include "fake_disk.h"
#include "midi/xmidi_to_smf.h"
#include "run_test_helpers.h"
#include "test_helpers.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

using fixture::Bytes;

namespace {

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
  const std::string unplayable = "song at position " + std::to_string(not_a_song - 2) +
                                 " has no playable XMIDI sequence, no MIDI written";
  const std::string cut_short =
      "song at position " + std::to_string(cut_marker - 2) + " runs past the end of the input file";
  EXPECT_EQ(output.err, "Warning: " + unplayable + "\nsngcut: G.DAT: " + unplayable +
                            "\nWarning: " + cut_short + "!\nsngcut: G.DAT: " + cut_short + "\n");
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
  EXPECT_EQ(output.err,
            "Warning: song at position 6 is larger than 64 MiB, no MIDI written\n"
            "sngcut: BIG.DAT: song at position 6 is larger than 64 MiB, no MIDI written\n");
  EXPECT_TRUE(disk.exists("BIG000.xmi"));
  EXPECT_FALSE(disk.exists("BIG000.mid"));
}

}  // namespace

}  // namespace sngcut
