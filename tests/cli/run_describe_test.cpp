// Tests of --json and -v in whole runs: what each song's line says, complete or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_disk.h"
#include "run_test_helpers.h"
#include "test_helpers.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

using fixture::Bytes;

namespace {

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
