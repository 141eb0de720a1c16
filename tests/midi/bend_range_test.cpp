// --gm and --gs tell each channel the MT-32's pitch-bend range (RPN 0: 12 semitones) before
// its first event; plain --midi, for an MT-32, tells none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "midi/xmidi_to_smf.h"
#include "smf_reader.h"
#include "test_helpers.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

using fixture::Bytes;

// Channels 0, 3 and 9; channel 3 bends before its first note, and plays again after a while.
Bytes bending_song() {
  return fixture::song_of_events(Bytes{0x90, 60,  100, 20,   0x10, 0xE3, 0x00, 0x60, 0x93,
                                       64,   100, 20,  0x99, 36,   90,   10,   0x40, 0x93,
                                       67,   100, 20,  0x30, 0xFF, 0x2F, 0});
}

const Bytes kRpn0{0xB0, 101, 0, 0xB0, 100, 0, 0xB0, 6, 12, 0xB0, 38, 0};

// The events of `channel`, in order, each as its status and data.
std::vector<Bytes> events_of(const smf::Timeline& timeline, uint8_t channel) {
  std::vector<Bytes> events;
  for (const smf::TimedEvent& event : timeline) {
    if (event.bytes[0] < 0xF0 && (event.bytes[0] & 0x0F) == channel) events.push_back(event.bytes);
  }
  return events;
}

TEST(BendRange, GeneralMidiAndGsTellEachChannelTwelveSemitonesFirst) {
  const Bytes data = bending_song();
  const struct {
    const char* what;
    std::optional<Mt32Conversion> instruments;
  } cases[] = {{"--gm", Mt32Conversion::to_general_midi},
               {"--gs", Mt32Conversion::to_roland_gs},
               {"plain", std::nullopt}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    MidiConversion conversion;
    conversion.instruments = test.instruments;
    conversion.loops = 2;
    const std::optional<Bytes> out = xmidi_to_smf(data.data(), data.size(), conversion);
    ASSERT_TRUE(out.has_value());
    const std::optional<smf::File> file = smf::read_smf(*out);
    ASSERT_TRUE(file.has_value());
    for (uint8_t channel : {0, 3, 9}) {
      SCOPED_TRACE(int(channel));
      const std::vector<Bytes> events = events_of(file->timeline, channel);
      size_t told = 0;
      for (const Bytes& event : events) {
        told += event[0] >> 4 == 0xB &&
                (event[1] == 101 || event[1] == 100 || event[1] == 6 || event[1] == 38);
      }
      if (!test.instruments) {
        EXPECT_EQ(told, 0u);
        continue;
      }
      // Once, first, and the song's own events after it as they were.
      ASSERT_GE(events.size(), 5u);
      EXPECT_EQ(told, 4u);
      for (size_t i = 0; i < 4; ++i) {
        Bytes expected(kRpn0.begin() + 3 * i, kRpn0.begin() + 3 * i + 3);
        expected[0] = static_cast<uint8_t>(expected[0] | channel);
        EXPECT_EQ(events[i], expected) << i;
      }
      EXPECT_EQ(events[4][0] & 0xF0, channel == 3 ? 0xE0 : 0x90);
    }
  }
}

// midicsv, where installed, reads the four controllers on channel 3 before its bend.
TEST(BendRange, MidicsvReadsTheRangeBeforeTheFirstBend) {
  REQUIRE_PROGRAM("midicsv", "midicsv");
  TemporaryFolder folder("bend-range");
  const Bytes data = bending_song();
  MidiConversion conversion;
  conversion.instruments = Mt32Conversion::to_general_midi;
  const std::optional<Bytes> out = xmidi_to_smf(data.data(), data.size(), conversion);
  ASSERT_TRUE(out.has_value());
  const std::filesystem::path midi = folder.path() / "bend.mid";
  const std::filesystem::path csv = folder.path() / "bend.csv";
  std::ofstream(midi, std::ios::binary)
      .write(reinterpret_cast<const char*>(out->data()), static_cast<std::streamsize>(out->size()));
  ASSERT_EQ(std::system(("midicsv '" + midi.string() + "' '" + csv.string() + "'").c_str()), 0);
  std::ifstream lines(csv);
  std::vector<std::string> channel_3;  // "Type, channel, ..." of channel 3's events
  for (std::string line; std::getline(lines, line);) {
    // "Track, Time, Type, Channel, ...": channel messages' types end in _c.
    const size_t type = line.find(", ", line.find(", ") + 2) + 2;
    const size_t channel = line.find(", ", type);
    if (channel != std::string::npos && line.compare(channel - 2, 2, "_c") == 0 &&
        line.compare(channel, 5, ", 3, ") == 0) {
      channel_3.push_back(line.substr(type));
    }
  }
  ASSERT_GE(channel_3.size(), 5u);
  EXPECT_EQ(channel_3[0], "Control_c, 3, 101, 0");
  EXPECT_EQ(channel_3[1], "Control_c, 3, 100, 0");
  EXPECT_EQ(channel_3[2], "Control_c, 3, 6, 12");
  EXPECT_EQ(channel_3[3], "Control_c, 3, 38, 0");
  EXPECT_EQ(channel_3[4].rfind("Pitch_bend_c, 3, ", 0), 0u) << channel_3[4];
}

}  // namespace

}  // namespace sngcut
