// The library's public calls against the command line: the same songs, descriptions, .xmi
// files and MIDI files, from a buffer and from a reader.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fake_disk.h"
#include "sngcut/sngcut.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

using fixture::Bytes;

// Sources with songs of every kind the pass rule tells apart.
Bytes mixed_source() {
  fixture::Blob blob(11);
  blob.filler(300)
      .song(fixture::song(fixture::SongSpec{}))
      .filler(17)
      .bytes(fixture::bare_marker(0))  // empty
      .song(fixture::song_of_length(201))
      .bytes(fixture::bare_marker(40, "EVNT"))  // found with --all only
      .filler(50)
      .song(fixture::song_of_length(4000));
  Bytes source = blob.data();
  source.resize(source.size() - 1000);  // the last song cut short
  return source;
}

// The lines `args` make the tool print for `source` as S.DAT.
std::vector<std::string> tool_lines(const Bytes& source, std::vector<const char*> args) {
  FakeDisk disk;
  disk.add_file("S.DAT", source);
  args.push_back("S.DAT");
  const ToolRun run = run_tool(disk, args);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  for (size_t at = 0; at < run.out.size();) {
    const size_t end = run.out.find('\n', at);
    lines.push_back(run.out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string report_line(const sngcut::FoundSong& song) {
  return "Found xmi-song at position: " + std::to_string(song.position) +
         ", length: " + std::to_string(song.length) + " Bytes";
}

// Reads a buffer a few bytes at a time, in order only, failing at read `failing` (0: never).
class TrickleReader : public sngcut::Reader {
 public:
  TrickleReader(const Bytes& bytes, int failing = 0) : bytes_(bytes), failing_(failing) {}
  int64_t read(uint8_t* data, size_t size, int* error) override {
    if (++reads_ == failing_) {
      *error = EIO;
      return -1;
    }
    const size_t count = std::min({size, size_t{7}, bytes_.size() - at_});
    std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
              bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count), data);
    at_ += count;
    return static_cast<int64_t>(count);
  }

 private:
  const Bytes& bytes_;
  const int failing_;
  int reads_ = 0;
  size_t at_ = 0;
};

struct FindCase {
  const char* name;
  Bytes source;
  sngcut::FindOptions options;
  std::vector<const char*> args;
  size_t expected_songs;
};

std::vector<FindCase> find_cases() {
  sngcut::FindOptions every;
  every.minimum_length = -1;
  sngcut::FindOptions all_long;
  all_long.minimum_length = 200;
  all_long.all = true;
  sngcut::FindOptions all;
  all.all = true;
  return {
      {"the sample", fixture::sample_source(), {}, {}, 4},
      {"mixed", mixed_source(), {}, {}, 3},
      {"mixed, every song", mixed_source(), every, {"-s", "-1"}, 4},
      {"mixed, --all", mixed_source(), all, {"--all"}, 4},
      {"mixed, --all over 200", mixed_source(), all_long, {"--all", "-s", "200"}, 2},
      {"nothing", Bytes(100), {}, {}, 0},
  };
}

TEST(Library, FindsTheSongsTheToolReports) {
  for (const FindCase& c : find_cases()) {
    std::vector<const char*> args = c.args;
    args.push_back("--list");
    const std::vector<std::string> expected = tool_lines(c.source, args);
    const sngcut::FindResult in_memory =
        sngcut::find_songs(c.source.data(), c.source.size(), c.options);
    TrickleReader reader(c.source);
    std::vector<Bytes> visited;
    const sngcut::FindResult read = sngcut::find_songs(
        reader, c.options, [&](const sngcut::FoundSong& song, const Bytes& data) {
          EXPECT_EQ(data.size(),
                    song.truncated ? c.source.size() - song.data_offset() : song.form_length)
              << c.name;
          visited.push_back(data);
          return true;
        });
    EXPECT_EQ(expected.size(), c.expected_songs) << c.name;
    for (const sngcut::FindResult* result : {&in_memory, &read}) {
      EXPECT_EQ(result->error, sngcut::FindError::kNone) << c.name;
      std::vector<std::string> lines;
      for (const sngcut::FoundSong& song : result->songs) lines.push_back(report_line(song));
      EXPECT_EQ(lines, expected) << c.name;
    }
    ASSERT_EQ(visited.size(), in_memory.songs.size()) << c.name;
    for (size_t i = 0; i < visited.size(); ++i) {
      const sngcut::FoundSong& song = in_memory.songs[i];
      EXPECT_TRUE(
          std::equal(visited[i].begin(), visited[i].end(), c.source.begin() + song.data_offset()))
          << c.name << ", song " << i;
    }
  }
  const Bytes cut = mixed_source();
  const sngcut::FindResult found = sngcut::find_songs(cut.data(), cut.size());
  ASSERT_FALSE(found.songs.empty());
  EXPECT_TRUE(found.songs.back().truncated);
  EXPECT_FALSE(found.songs.front().truncated);
}

TEST(Library, DescribesEachSongAsTheToolsJsonDoes) {
  for (const FindCase& c : find_cases()) {
    std::vector<const char*> args = c.args;
    args.insert(args.end(), {"--list", "--json"});
    std::vector<std::string> expected;
    for (std::string line : tool_lines(c.source, args)) {
      // The fields that name files and the source are the command line's own.
      line.erase(1, line.find("\"position\"") - 1);
      const std::string files = "\"file\":null,\"midi_file\":null,\"audio_file\":null,";
      line.erase(line.find(files), files.size());
      expected.push_back(line);
    }
    std::vector<std::string> described;
    const sngcut::FindResult found =
        sngcut::find_songs(c.source.data(), c.source.size(), c.options);
    for (const sngcut::FoundSong& song : found.songs) {
      const size_t size = song.truncated ? c.source.size() - song.data_offset() : song.form_length;
      described.push_back(sngcut::describe_song(song, c.source.data() + song.data_offset(), size));
    }
    EXPECT_EQ(described, expected) << c.name;
  }
}

TEST(Library, MakesTheFilesTheToolWrites) {
  const Bytes source = mixed_source();
  struct {
    std::vector<const char*> args;
    sngcut::MidiOptions midi;
  } const cases[] = {
      {{"--midi"}, {}},
      {{"--midi", "--gm"}, {sngcut::MidiOptions::Instruments::kGeneralMidi, 0}},
      {{"--midi", "--gs", "--loops=3"}, {sngcut::MidiOptions::Instruments::kRolandGs, 3}},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.add_file("S.DAT", source);
    std::vector<const char*> args = c.args;
    args.push_back("S.DAT");
    ASSERT_EQ(run_tool(disk, args).status, 0) << c.args.back();
    const sngcut::FindResult found = sngcut::find_songs(source.data(), source.size());
    ASSERT_EQ(found.songs.size(), 3u);
    int midi_files = 0;
    for (size_t i = 0; i < found.songs.size(); ++i) {
      const sngcut::FoundSong& song = found.songs[i];
      const uint8_t* data = source.data() + song.data_offset();
      const size_t size = song.truncated ? source.size() - song.data_offset() : song.form_length;
      const std::string stem = "S00" + std::to_string(i);
      EXPECT_EQ(sngcut::xmi_file(song, data, size), disk.contents(stem + ".xmi")) << stem;
      Bytes smf;
      const bool playable = sngcut::to_midi(data, size, c.midi, &smf);
      EXPECT_EQ(playable, disk.exists(stem + ".mid")) << stem;
      if (playable) {
        EXPECT_EQ(smf, disk.contents(stem + ".mid")) << stem << " " << c.args.back();
        ++midi_files;
      }
    }
    EXPECT_EQ(midi_files, 3) << c.args.back();
  }
}

TEST(Library, StopsAtAFailedReadOrWhereTheVisitorSays) {
  const Bytes source = mixed_source();
  for (int failing = 1; failing <= 3; ++failing) {
    TrickleReader reader(source, failing);
    const sngcut::FindResult result = sngcut::find_songs(reader);
    EXPECT_EQ(result.error, sngcut::FindError::kReadFailed) << failing;
    EXPECT_EQ(result.read_error, EIO) << failing;
    EXPECT_TRUE(result.songs.empty()) << failing;
  }
  TrickleReader reader(source);
  int visits = 0;
  const sngcut::FindResult result = sngcut::find_songs(
      reader, {}, [&](const sngcut::FoundSong&, const Bytes&) { return ++visits < 2; });
  EXPECT_EQ(result.error, sngcut::FindError::kStopped);
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(result.songs.size(), 2u);
}

}  // namespace

}  // namespace sngcut
