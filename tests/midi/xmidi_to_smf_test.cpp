// Checks that converted songs play the XMIDI timeline exactly, and that bad songs are refused.
#include "midi/xmidi_to_smf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "midi/smf_track.h"
#include "smf_reader.h"
#include "test_helpers.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace fs = std::filesystem;
using fixture::Bytes;
using smf::Timeline;

namespace {

using fixture::form_data;

Bytes form_data(const fixture::SongSpec& recipe) {
  return form_data(fixture::song(recipe));
}

using fixture::Chunk;
using fixture::kTimbres;
using fixture::song_of_events;
using fixture::xmid;

Bytes operator+(Bytes a, const Bytes& b) {
  fixture::append(a, b);
  return a;
}

Bytes retyped(Bytes data, const char* type) {
  std::copy(type, type + 4, data.begin());
  return data;
}

std::optional<Bytes> convert(const Bytes& data) {
  return xmidi_to_smf(data.data(), data.size());
}

Timeline xmidi_timeline(const Bytes& data) {
  std::optional<Timeline> timeline = smf::read_xmidi(data.data(), data.size());
  EXPECT_TRUE(timeline.has_value());
  return timeline.value_or(Timeline{});
}

fixture::SongSpec spec_with(uint32_t tempo, std::vector<fixture::Note> notes = {},
                            std::string text = "") {
  fixture::SongSpec recipe;
  recipe.tempo = tempo;
  if (!notes.empty()) recipe.notes = std::move(notes);
  recipe.text = std::move(text);
  return recipe;
}

struct NamedSong {
  const char* name;
  Bytes data;
};

std::vector<NamedSong> fixture_songs() {
  return {
      {"default", form_data(fixture::SongSpec{})},
      {"tempo 400000", form_data(spec_with(400000))},
      {"tempo 750000", form_data(spec_with(750000))},
      {"tempo no multiple of 25000", form_data(spec_with(123456))},
      {"overlapping notes", form_data(spec_with(500000, {{0, 0, 60, 100, 200},
                                                         {20, 1, 64, 90, 50},
                                                         {10, 0, 67, 80, 100},
                                                         {0, 9, 36, 120, 5},
                                                         {5, 9, 38, 120, 5}}))},
      {"durations of two and three varlen bytes",
       form_data(spec_with(500000,
                           {{0, 0, 60, 100, 300}, {0, 1, 48, 100, 20000}, {5, 2, 50, 100, 128}}))},
      {"delays over 127", form_data(spec_with(500000, {{200, 0, 60, 100, 10},
                                                       {1000, 0, 62, 100, 10},
                                                       {127, 0, 64, 100, 10},
                                                       {128, 0, 65, 100, 10}}))},
      {"key struck again as it ends",
       form_data(
           spec_with(500000, {{0, 0, 60, 100, 60}, {60, 0, 60, 100, 60}, {60, 0, 60, 90, 1}}))},
      {"text", form_data(spec_with(500000, {}, "main theme"))},
  };
}

TEST(PutVarlen, WritesSevenBitsAByteMostSignificantFirst) {
  struct {
    uint32_t value;
    Bytes expected;
  } const cases[] = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},  // past what SMF takes, but no overrun
  };
  for (const auto& c : cases) {
    Bytes out;
    put_varlen(out, c.value);
    EXPECT_EQ(out, c.expected) << c.value;
  }
}

TEST(XmidiToSmf, PlaysTheSongsTimelineToTheMillisecond) {
  std::vector<NamedSong> songs = fixture_songs();
  songs.push_back({"notes sounding at the end", song_of_events({0x90, 60, 100, 0x81, 0x48, 0x91, 64,
                                                                90, 0x64, 0x32, 0xFF, 0x2F, 0})});
  songs.push_back(
      {"no End of Track", song_of_events({0x90, 60, 100, 0x81, 0x48, 0x32, 0x90, 62, 100, 10})});
  songs.push_back({"SysEx and a later tempo",
                   song_of_events({0xFF, 0x51, 3,    0x07, 0xA1, 0x20, 0xF0, 3,    0x7E, 0x7F,
                                   0xF7, 0x90, 60,   100,  30,   30,   0xFF, 0x51, 3,    0x0F,
                                   0x42, 0x40, 0x90, 62,   100,  30,   30,   0xFF, 0x2F, 0})});
  for (const NamedSong& song : songs) {
    const std::optional<Bytes> out = convert(song.data);
    ASSERT_TRUE(out.has_value()) << song.name;
    const std::optional<smf::File> file = smf::read_smf(*out);
    ASSERT_TRUE(file.has_value()) << song.name;
    EXPECT_EQ(file->timeline, xmidi_timeline(song.data)) << song.name;
  }
}

TEST(XmidiToSmf, WritesOneTrackAndOneTempoFromTheSongsFirst) {
  const Bytes usual{0xFF, 0x51, 3, 0x07, 0xA1, 0x20};
  const Bytes slow{0xFF, 0x51, 3, 0x0F, 0x42, 0x40};
  struct {
    const char* name;
    Bytes before;  // the song's events before and after a second of note
    Bytes after;
    uint16_t division;
    uint32_t smf_tempo;
  } const cases[] = {
      {"usual", usual, {}, 60, 500000},
      {"400000", {0xFF, 0x51, 3, 0x06, 0x1A, 0x80}, {}, 48, 400000},
      {"750000", {0xFF, 0x51, 3, 0x0B, 0x71, 0xB0}, {}, 90, 750000},
      {"540000 rounds up", {0xFF, 0x51, 3, 0x08, 0x3D, 0x60}, {}, 66, 550000},
      {"510000 rounds down", {0xFF, 0x51, 3, 0x07, 0xC8, 0x30}, {}, 60, 500000},
      {"tiny", {0xFF, 0x51, 3, 0, 0, 1}, {}, 3, 25000},
      {"zero", {0xFF, 0x51, 3, 0, 0, 0}, {}, 3, 25000},
      {"largest", {0xFF, 0x51, 3, 0xFF, 0xFF, 0xFF}, {}, 2013, 16775000},
      {"none", {}, {}, 60, 500000},
      {"a change later", usual, slow, 60, 500000},
      {"the first only after the note", {}, slow, 120, 1000000},
      {"not three bytes", {0xFF, 0x51, 2, 0x07, 0xA1}, {}, 60, 500000},
  };
  const Timeline played{{0, {0x90, 60, 100}}, {1000, {0x80, 60, 0x40}}, {1000, {0xFF, 0x2F, 0}}};
  for (const auto& c : cases) {
    const Bytes note{0x90, 60, 100, 120, 120};
    const std::optional<Bytes> out =
        convert(song_of_events(c.before + note + c.after + Bytes{0xFF, 0x2F, 0}));
    ASSERT_TRUE(out.has_value()) << c.name;
    const std::optional<smf::File> file = smf::read_smf(*out);
    ASSERT_TRUE(file.has_value()) << c.name;
    EXPECT_EQ(file->format, 0) << c.name;
    EXPECT_EQ(file->tracks, 1) << c.name;
    EXPECT_EQ(file->division, c.division) << c.name;
    // The song's own tempo events are not copied: the delays already hold the timing.
    EXPECT_EQ(file->tempos, (std::vector<smf::Tempo>{{0, c.smf_tempo}})) << c.name;
    EXPECT_EQ(file->timeline, played) << c.name;
  }
}

// The end as the song has it, spelt out rather than read back by the XMIDI reader.
TEST(XmidiToSmf, ReleasesEveryNoteAndEndsWhereTheSequenceEnds) {
  const Timeline held{{0, {0x90, 60, 100}}, {417, {0x80, 60, 0x40}}, {417, {0xFF, 0x2F, 0}}};
  struct {
    const char* name;
    Bytes events;
    Timeline played;
  } const cases[] = {
      {"note sounding at End of Track", {0x90, 60, 100, 0x81, 0x48, 50, 0xFF, 0x2F, 0}, held},
      {"chunk ends without End of Track", {0x90, 60, 100, 0x81, 0x48, 50}, held},
      {"release after the last events",
       {0x90, 60, 100, 100, 10, 0xFF, 1, 1, 'x', 0xFF, 0x2F, 0},
       {{0, {0x90, 60, 100}},
        {83, {0xFF, 1, 1, 'x'}},
        {83, {0x80, 60, 0x40}},
        {83, {0xFF, 0x2F, 0}}}},
      {"key struck again as it ends",
       {0x90, 60, 100, 10, 10, 0x90, 60, 80, 10, 10, 0xFF, 0x2F, 0},
       {{0, {0x90, 60, 100}},
        {83, {0x80, 60, 0x40}},
        {83, {0x90, 60, 80}},
        {167, {0x80, 60, 0x40}},
        {167, {0xFF, 0x2F, 0}}}},
      {"notes released in the order they were due",
       {0x90, 60, 100, 100, 0x91, 62, 100, 50, 0x92, 64, 100, 50, 0xFF, 0x2F, 0},
       {{0, {0x90, 60, 100}},
        {0, {0x91, 62, 100}},
        {0, {0x92, 64, 100}},
        {0, {0x81, 62, 0x40}},
        {0, {0x82, 64, 0x40}},
        {0, {0x80, 60, 0x40}},
        {0, {0xFF, 0x2F, 0}}}},
      {"zero duration",
       {0x90, 60, 100, 0, 0xFF, 0x2F, 0},
       {{0, {0x90, 60, 100}}, {0, {0x80, 60, 0x40}}, {0, {0xFF, 0x2F, 0}}}},
      {"events after End of Track ignored",
       {0x90, 60, 100, 0x81, 0x48, 50, 0xFF, 0x2F, 0, 0x7F, 0xF1, 0x90, 60},
       held},
  };
  for (const auto& c : cases) {
    const std::optional<Bytes> out = convert(song_of_events(c.events));
    ASSERT_TRUE(out.has_value()) << c.name;
    const std::optional<smf::File> file = smf::read_smf(*out);
    ASSERT_TRUE(file.has_value()) << c.name;
    EXPECT_EQ(file->timeline, c.played) << c.name;
  }
}

// The strict reader refuses running status after a meta or SysEx event.
TEST(XmidiToSmf, UsesRunningStatusOnlyWhereMidiAllowsIt) {
  const Bytes song = song_of_events({0xC0, 5,    0x90, 60,  100,  10, 0x90, 62, 100,  10,   0xFF,
                                     1,    2,    'h',  'i', 0x90, 64, 100,  10, 0xF0, 2,    0x7E,
                                     0xF7, 0xB0, 7,    100, 0xB0, 10, 64,   10, 0xFF, 0x2F, 0});
  const std::optional<Bytes> out = convert(song);
  ASSERT_TRUE(out.has_value());
  const std::optional<smf::File> file = smf::read_smf(*out);
  ASSERT_TRUE(file.has_value());
  // 90 62, B0 0A, and the second and third Note Offs at 10 ticks.
  EXPECT_EQ(file->running_status_events, 4);
  EXPECT_EQ(file->timeline, xmidi_timeline(song));
}

TEST(XmidiToSmf, ReadsTheChunksAsIffLaysThemOut) {
  const Bytes events{0x90, 60, 100, 10, 10, 0xFF, 1, 0, 0xFF, 0x2F, 0};  // odd length
  const std::optional<Bytes> plain = convert(xmid({{"TIMB", kTimbres}, {"EVNT", events}}));
  ASSERT_TRUE(plain.has_value());
  struct {
    const char* name;
    Bytes data;
  } const cases[] = {
      {"pad byte after the last chunk", xmid({{"TIMB", kTimbres}, {"EVNT", events}}, true)},
      {"odd TIMB and its pad", xmid({{"TIMB", {1, 0, 0, 0, 0}}, {"EVNT", events}})},
      {"RBRN and an unknown odd chunk first",
       xmid(
           {{"TIMB", kTimbres}, {"RBRN", {0, 0}}, {"JUNK", {0x45, 0x56, 0x4E}}, {"EVNT", events}})},
      {"an unknown chunk after EVNT", xmid({{"TIMB", kTimbres}, {"EVNT", events}, {"JUNK", {1}}})},
      {"EVNT alone", xmid({{"EVNT", events}})},
      {"the first of two EVNTs",
       xmid({{"EVNT", events}, {"EVNT", {0x90, 1, 1, 1, 0xFF, 0x2F, 0}}})},
      // What follows a whole EVNT chunk inside the FORM changes nothing.
      {"slack of three bytes", xmid({{"TIMB", kTimbres}, {"EVNT", events}}) + Bytes{'J', 'U', 'N'}},
      {"a chunk cut short", xmid({{"TIMB", kTimbres}, {"EVNT", events}}, true) +
                                Bytes{'J', 'U', 'N', 'K', 0, 0, 1, 0, 7}},
      {"no pad byte before the next chunk",
       xmid({{"TIMB", kTimbres}, {"EVNT", events}}) + Bytes{'J', 'U', 'N', 'K', 0, 0, 0, 1, 9}},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.data), plain) << c.name;
}

// Only a song with no EVNT chunk, or none of whose events can be read, makes no file.
TEST(XmidiToSmf, RefusesBytesThatHoldNoPlayableSequence) {
  const Bytes end{0xFF, 0x2F, 0};
  const Chunk junk{"JUNK", {0x40, 0, 0, 0}};  // read as event bytes, were EVNT's end ignored
  struct {
    const char* name;
    Bytes data;
  } const cases[] = {
      {"empty", {}},
      {"part of the type", {'X', 'M', 'I'}},
      {"another FORM type", retyped(xmid({{"EVNT", end}}), "XMIX")},
      {"no EVNT", xmid({{"TIMB", kTimbres}, {"JUNK", end}})},
      {"EVNT's header cut short", xmid({{"TIMB", kTimbres}}) + Bytes{'E', 'V', 'N', 'T', 0, 0}},
      {"EVNT cut short before its first event",
       xmid({{"TIMB", kTimbres}}) + Bytes{'E', 'V', 'N', 'T', 0, 0, 0, 100, 0x10, 0x7F}},
      {"Note On cut by its chunk's end", xmid({{"EVNT", {0x90, 60}}, junk})},
      {"duration cut by its chunk's end", xmid({{"EVNT", {0x90, 60, 100, 0x81}}, junk})},
      {"control change cut by its chunk's end", xmid({{"EVNT", {0xB0, 7}}, junk})},
      {"meta event longer than its chunk", xmid({{"EVNT", {0xFF, 1, 5, 'a', 'b'}}, junk})},
      {"End of Track cut by its chunk's end", xmid({{"EVNT", {0xFF, 0x2F}}, junk})},
      {"SysEx longer than its chunk", xmid({{"EVNT", {0xF0, 5, 0x7E}}, junk})},
      {"duration of five bytes",
       song_of_events(Bytes{0x90, 60, 100, 0x81, 0x80, 0x80, 0x80, 0} + end)},
      {"data byte of 0x80 or more", song_of_events(Bytes{0x90, 60, 0xE4, 10} + end)},
      {"status a MIDI file cannot hold", song_of_events(Bytes{0xF1, 0} + end)},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.data), std::nullopt) << c.name;
}

// Events that break off after others are converted as far as they go, the notes still sounding
// released where they stop, as at the end of a chunk without End of Track.
TEST(XmidiToSmf, ConvertsEventsAsFarAsTheyCanBeRead) {
  const Bytes before{0x90, 60, 100, 0x81, 0x48, 0x30, 0xB1, 7, 90, 0x10};  // a note, a controller
  const Bytes played = song_of_events(before);
  for (const Bytes& broken : {Bytes{0xF1, 0}, Bytes{0x90, 60, 0xE4, 10}, Bytes{0xFF, 1, 5, 'a'},
                              Bytes{0x91, 62, 100, 0x81, 0x80, 0x80, 0x80, 0}}) {
    const std::optional<Bytes> out = convert(song_of_events(before + broken));
    ASSERT_TRUE(out.has_value()) << int{broken[0]};
    const std::optional<smf::File> file = smf::read_smf(*out);
    ASSERT_TRUE(file.has_value()) << int{broken[0]};
    EXPECT_EQ(file->timeline, xmidi_timeline(played)) << int{broken[0]};
  }
}

// A song cut short by the end of the source plays its complete events and delays: what a whole
// song of just those plays. Where they hold no event, there is nothing to play.
TEST(XmidiToSmf, ConvertsASongCutShortAsFarAsItsCompleteEventsGo) {
  for (const Bytes& song :
       {form_data(fixture::SongSpec{}), form_data(spec_with(400000, {}, "odd"))}) {
    const size_t events_at = 24;  // "XMID", TIMB's header and 4 bytes, EVNT's header
    ASSERT_EQ(std::string(song.begin() + 16, song.begin() + 20), "EVNT");
    const Bytes events(song.begin() + events_at, song.end());
    for (size_t size = 0; size < song.size(); ++size) {
      const std::optional<Bytes> out = xmidi_to_smf(song.data(), size);
      // The longest run of held event bytes that a whole song could hold, so read in full.
      Bytes complete;
      for (size_t held = size < events_at ? 0 : size - events_at; held > 0; --held) {
        const Bytes run(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(held));
        const Bytes whole = song_of_events(run);
        if (smf::read_xmidi(whole.data(), whole.size())) {
          complete = run;
          break;
        }
      }
      const bool has_event =
          std::any_of(complete.begin(), complete.end(), [](uint8_t b) { return b >= 0x80; });
      if (!has_event) {
        EXPECT_EQ(out, std::nullopt) << size << " of " << song.size();
        continue;
      }
      ASSERT_TRUE(out.has_value()) << size << " of " << song.size();
      const std::optional<smf::File> file = smf::read_smf(*out);
      ASSERT_TRUE(file.has_value()) << size;
      EXPECT_EQ(file->timeline, xmidi_timeline(song_of_events(complete))) << size;
    }
  }
}

// A silence longer than an SMF delta time holds is bridged by tempo events that restate the
// file's tempo, 2^28 - 1 ticks after the event before: the timeline stays the song's.
TEST(XmidiToSmf, BridgesASilenceNoDeltaHoldsWithTempoEvents) {
  Bytes events{0x90, 60, 100, 10};
  events.insert(events.end(), 2113666, 0x7F);  // 127 ticks each: more than 28 bits of delta
  fixture::append(events, Bytes{0x90, 62, 100, 10, 0xFF, 0x2F, 0});
  const Bytes song = song_of_events(events);
  const std::optional<Bytes> out = convert(song);
  ASSERT_TRUE(out.has_value());
  const std::optional<smf::File> file = smf::read_smf(*out);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->timeline, xmidi_timeline(song));
  // The first note's Note Off at 10 ticks, the tempo event kMaxVarlen ticks after it.
  EXPECT_EQ(file->tempos, (std::vector<smf::Tempo>{{0, 500000}, {10 + kMaxVarlen, 500000}}));
}

// Program changes mapped from MT-32 instruments but on the rhythm channel, the song's bank
// selects (controller 0) dropped, its other controllers kept; under GS each program change
// after a bank select of 0. Programs whose neighbours map elsewhere, so a shifted table shows.
// Each channel is told first that it bends 12 semitones, as an MT-32 does (RPN 0).
TEST(XmidiToSmf, MapsMt32InstrumentsToGeneralMidiOrGs) {
  const Bytes note{0x90, 60, 100, 10};
  const Bytes song = song_of_events(Bytes{0xC0, 7, 0xB3, 0, 5, 0xB3, 32, 6, 0xC3, 40, 0x10, 0xC9,
                                          16, 0xB1, 7, 100, 0xB0, 116, 2} +
                                    note + Bytes{0x10, 0xFF, 0x2F, 0});
  const auto bends_12 = [](uint8_t channel) {
    const auto b = static_cast<uint8_t>(0xB0 | channel);
    return Bytes{b, 101, 0, b, 100, 0, b, 6, 12, b, 38, 0};
  };
  const Bytes gm = song_of_events(
      bends_12(0) + Bytes{0xC0, 3} + bends_12(3) + Bytes{0xB3, 32, 6, 0xC3, 98, 0x10} +
      bends_12(9) + Bytes{0xC9, 16} + bends_12(1) + Bytes{0xB1, 7, 100, 0xB0, 116, 2} + note +
      Bytes{0x10, 0xFF, 0x2F, 0});
  const Bytes gs = song_of_events(
      bends_12(0) + Bytes{0xB0, 0, 0, 0xC0, 3} + bends_12(3) +
      Bytes{0xB3, 32, 6, 0xB3, 0, 0, 0xC3, 98, 0x10} + bends_12(9) + Bytes{0xC9, 16} + bends_12(1) +
      Bytes{0xB1, 7, 100, 0xB0, 116, 2} + note + Bytes{0x10, 0xFF, 0x2F, 0});
  const struct {
    Mt32Conversion to;
    const Bytes& expected;
  } cases[] = {{Mt32Conversion::to_general_midi, gm}, {Mt32Conversion::to_roland_gs, gs}};
  for (const auto& c : cases) {
    MidiConversion conversion;
    conversion.instruments = c.to;
    const std::optional<Bytes> out = xmidi_to_smf(song.data(), song.size(), conversion);
    ASSERT_TRUE(out.has_value());
    const std::optional<smf::File> file = smf::read_smf(*out);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->timeline, xmidi_timeline(c.expected)) << static_cast<int>(c.to);
  }
}

// Independent MIDI readers from Debian, where installed.
class XmidiToSmfExternal : public testing::Test {
 protected:
  static bool run(const std::string& command) {
    const int status = std::system((command + " 2> /dev/null").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  fs::path write(const std::string& name, const Bytes& bytes) {
    const fs::path path = root_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static Bytes read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TemporaryFolder folder_{"xmidi-to-smf"};
  const fs::path root_ = folder_.path();
};

// midicsv reads on past broken events and still exits 0, so its event lines are counted too.
TEST_F(XmidiToSmfExternal, MidicsvReadsOurFiles) {
  REQUIRE_PROGRAM("midicsv", "midicsv");
  std::vector<NamedSong> songs = fixture_songs();
  songs.push_back({"notes sounding at the end",
                   song_of_events({0x90, 60, 100, 0x81, 0x48, 0xF0, 2, 0x7E, 0xF7, 50})});
  for (size_t i = 0; i < songs.size(); ++i) {
    const char* name = songs[i].name;
    const std::optional<Bytes> out = convert(songs[i].data);
    ASSERT_TRUE(out.has_value()) << name;
    const std::optional<smf::File> file = smf::read_smf(*out);
    ASSERT_TRUE(file.has_value()) << name;
    const fs::path midi = write(std::to_string(i) + ".mid", *out);
    const fs::path csv = root_ / (std::to_string(i) + ".csv");
    EXPECT_TRUE(run("midicsv '" + midi.string() + "' '" + csv.string() + "'")) << name;

    std::ifstream lines(csv);
    std::vector<std::string> events;  // of track 1, after its Start_track line
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("1, ", 0) == 0 && line.find("Start_track") == std::string::npos) {
        events.push_back(line);
      }
    }
    EXPECT_EQ(events.size(), file->timeline.size() + file->tempos.size()) << name;
    EXPECT_TRUE(!events.empty() && events.back().find("End_track") != std::string::npos) << name;
  }
}

// WildMIDI writes its own division and tempo, so only the events and their milliseconds are
// compared. It drops the Note Offs of notes still sounding at the end, which ours keeps; the
// fixture's songs let every note finish, so its events should all be ours. Its division is three
// ticks per 1/120 s rounded down, so for a tempo whose quarter is no whole number of those its
// times drift from the song's, and that song is left out.
TEST_F(XmidiToSmfExternal, EveryEventWildMidiWritesIsInOurs) {
  REQUIRE_PROGRAM("wildmidi", "wildmidi");
  const std::vector<NamedSong> songs = fixture_songs();
  for (size_t i = 0; i < songs.size(); ++i) {
    const char* name = songs[i].name;
    if (std::string(name) == "tempo no multiple of 25000") continue;
    Bytes song;
    fixture::append(song, std::string("FORM"));
    fixture::put_be32(song, static_cast<uint32_t>(songs[i].data.size()));
    fixture::append(song, songs[i].data);
    const fs::path xmi = write(std::to_string(i) + ".xmi", fixture::standalone_xmi(song));
    const fs::path midi = root_ / (std::to_string(i) + ".mid");
    ASSERT_TRUE(run("wildmidi --tomidi='" + midi.string() + "' '" + xmi.string() + "' > /dev/null"))
        << name;
    const std::optional<smf::File> theirs = smf::read_smf(read(midi));
    ASSERT_TRUE(theirs.has_value()) << name;
    const std::optional<Bytes> out = convert(songs[i].data);
    ASSERT_TRUE(out.has_value()) << name;
    const std::optional<smf::File> ours = smf::read_smf(*out);
    ASSERT_TRUE(ours.has_value()) << name;

    for (const smf::TimedEvent& event : smf::missing_from(ours->timeline, theirs->timeline)) {
      ADD_FAILURE() << name << ": WildMIDI's " << event << " is not in ours";
    }
  }
}

// Songs that change instruments on every channel, with bank selects, while notes sound.
std::vector<NamedSong> instrument_songs() {
  Bytes every_channel, changing;
  for (uint8_t channel = 0; channel < 16; ++channel) {
    const uint8_t control = static_cast<uint8_t>(0xB0 | channel);
    fixture::append(every_channel, Bytes{control, 0, static_cast<uint8_t>(channel * 3), control, 32,
                                         1, static_cast<uint8_t>(0xC0 | channel),
                                         static_cast<uint8_t>((channel * 8 + 7) % 128),
                                         static_cast<uint8_t>(0x90 | channel), 60, 90, 30, 3});
  }
  for (uint8_t program = 0; program < 128; program += 9) {
    fixture::append(changing, Bytes{0xC1, program, 0x91, static_cast<uint8_t>(40 + program % 40),
                                    80, 12, 6, 0xC9, program, 0x99, 36, 100, 3, 6});
  }
  // WildMIDI times a song without a tempo event otherwise.
  const Bytes tempo{0xFF, 0x51, 3, 0x07, 0xA1, 0x20}, end{0xFF, 0x2F, 0};
  return {{"every channel", song_of_events(tempo + every_channel + Bytes{0x20} + end)},
          {"programs changing while notes sound",
           song_of_events(tempo + changing + Bytes{0x20} + end)}};
}

// --gm and --gs set the instruments, banks included, that WildMIDI's -g 1 and -g 2 set, at the
// same times, on the fixture's songs and on songs that change them on every channel.
TEST_F(XmidiToSmfExternal, InstrumentsAndBanksAreThoseWildMidiMapsTo) {
  REQUIRE_PROGRAM("wildmidi", "wildmidi");
  std::vector<NamedSong> songs = fixture_songs();
  for (NamedSong& song : instrument_songs()) songs.push_back(std::move(song));
  const struct {
    const char* flag;
    Mt32Conversion conversion;
  } modes[] = {{"1", Mt32Conversion::to_general_midi}, {"2", Mt32Conversion::to_roland_gs}};
  for (size_t i = 0; i < songs.size(); ++i) {
    const std::string name = songs[i].name;
    if (name == "tempo no multiple of 25000") continue;  // WildMIDI's times drift, as above
    Bytes song;
    fixture::append(song, std::string("FORM"));
    fixture::put_be32(song, static_cast<uint32_t>(songs[i].data.size()));
    fixture::append(song, songs[i].data);
    const fs::path xmi = write(std::to_string(i) + ".xmi", fixture::standalone_xmi(song));
    for (const auto& mode : modes) {
      const fs::path midi = root_ / (std::to_string(i) + "-" + mode.flag + ".mid");
      ASSERT_TRUE(run("wildmidi -g " + std::string(mode.flag) + " --tomidi='" + midi.string() +
                      "' '" + xmi.string() + "' > /dev/null"))
          << name;
      const std::optional<smf::File> theirs = smf::read_smf(read(midi));
      ASSERT_TRUE(theirs.has_value()) << name;
      MidiConversion conversion;
      conversion.instruments = mode.conversion;
      const std::optional<Bytes> out =
          xmidi_to_smf(songs[i].data.data(), songs[i].data.size(), conversion);
      ASSERT_TRUE(out.has_value()) << name;
      const std::optional<smf::File> ours = smf::read_smf(*out);
      ASSERT_TRUE(ours.has_value()) << name;
      const smf::Timeline expected = smf::instrument_choices(theirs->timeline);
      EXPECT_FALSE(expected.empty()) << name;
      EXPECT_EQ(smf::instrument_choices(ours->timeline), expected) << name << ", -g " << mode.flag;
    }
  }
}

}  // namespace

}  // namespace sngcut
