// Checks what an MT-32 program change becomes in GM and GS, and the whole table against WildMIDI.
#include "midi/mt32_instruments.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_helpers.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace fs = std::filesystem;
using fixture::Bytes;

namespace {

constexpr Mt32Conversion kGm = Mt32Conversion::to_general_midi;
constexpr Mt32Conversion kGs = Mt32Conversion::to_roland_gs;

Bytes bytes_of(const ChannelEvent& event) {
  Bytes out{event.status};
  out.insert(out.end(), event.data, event.data + event.data_size);
  return out;
}

std::vector<Bytes> program_change(uint8_t channel, uint8_t program, Mt32Conversion conversion) {
  std::vector<Bytes> out;
  for (const ChannelEvent& event : mt32_program_change(channel, program, conversion)) {
    out.push_back(bytes_of(event));
  }
  return out;
}

TEST(Mt32ProgramChange, LeavesTheRhythmChannelsProgramsAsTheyAre) {
  for (Mt32Conversion conversion : {kGm, kGs}) {
    for (int program = 0; program < 128; ++program) {
      const uint8_t p = static_cast<uint8_t>(program);
      EXPECT_EQ(program_change(kRhythmChannel, p, conversion), (std::vector<Bytes>{{0xC9, p}}))
          << program;
    }
  }
}

// Instruments whose neighbours map elsewhere, so that a table shifted by one shows.
TEST(Mt32ProgramChange, MapsTheInstrumentOnEveryOtherChannel) {
  struct {
    uint8_t channel;
    uint8_t program;
    Mt32Conversion conversion;
    std::vector<Bytes> events;
  } const cases[] = {
      {0, 0, kGm, {{0xC0, 0}}},                // Acou Piano 1 is the same
      {0, 7, kGm, {{0xC0, 3}}},                // Honkytonk
      {1, 8, kGm, {{0xC1, 16}}},               // Elec Org 1
      {8, 40, kGm, {{0xC8, 98}}},              // Echo Bell
      {10, 122, kGm, {{0xCA, 55}}},            // Orche Hit, on the channel after the rhythm's
      {15, 127, kGm, {{0xCF, 121}}},           // Jungle Tune
      {0, 0, kGs, {{0xB0, 0, 0}, {0xC0, 0}}},  // the bank select even where nothing moves
      {8, 40, kGs, {{0xB8, 0, 0}, {0xC8, 98}}},
      {10, 122, kGs, {{0xBA, 0, 0}, {0xCA, 55}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(program_change(c.channel, c.program, c.conversion), c.events)
        << int{c.channel} << " " << int{c.program};
  }
}

TEST(Mt32KeepsControlChange, DropsTheSongsBankSelectAndKeepsTheRest) {
  for (Mt32Conversion conversion : {kGm, kGs}) {
    EXPECT_FALSE(mt32_keeps_control_change(0, conversion));
    for (uint8_t controller : {1, 7, 32, 64, 114, 116, 117, 121, 127}) {
      EXPECT_TRUE(mt32_keeps_control_change(controller, conversion)) << int{controller};
    }
  }
}

// Events of the probe that happen at one time; its groups lie kGroupTicks apart.
struct ProbeGroup {
  std::string what;
  std::vector<Bytes> events;
};
constexpr uint32_t kGroupTicks = 3;  // 25 ms of 1/120 s ticks
constexpr int64_t kGroupMs = 25;

// Each of the 128 programs on each channel, after no bank select, controller 0, controller 32 or
// both, of values that vary; then on each channel a bank select of each kind with no program
// change after it.
std::vector<ProbeGroup> probe_groups() {
  std::vector<ProbeGroup> groups;
  for (int channel = 0; channel < 16; ++channel) {
    for (int program = 0; program < 128; ++program) {
      const int banks = (program + channel) % 4;
      const uint8_t msb = static_cast<uint8_t>((program * 5 + channel) % 128);
      const uint8_t lsb = static_cast<uint8_t>((program * 3 + channel * 7) % 128);
      const uint8_t control = static_cast<uint8_t>(0xB0 | channel);
      ProbeGroup group{"channel " + std::to_string(channel) + " program " + std::to_string(program),
                       {}};
      if (banks & 1) {
        group.events.push_back({control, 0, msb});
        group.what += " after bank " + std::to_string(msb);
      }
      if (banks & 2) {
        group.events.push_back({control, 32, lsb});
        group.what += " after bank fine " + std::to_string(lsb);
      }
      group.events.push_back({static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)});
      groups.push_back(group);
    }
  }
  for (int channel = 0; channel < 16; ++channel) {
    const uint8_t control = static_cast<uint8_t>(0xB0 | channel);
    const std::string on = " alone on channel " + std::to_string(channel);
    groups.push_back({"bank" + on, {{control, 0, static_cast<uint8_t>(channel * 8)}}});
    groups.push_back({"bank fine" + on, {{control, 32, static_cast<uint8_t>(channel * 8 + 1)}}});
  }
  return groups;
}

Bytes probe_song(const std::vector<ProbeGroup>& groups) {
  Bytes events{0xFF, 0x51, 3, 0x07, 0xA1, 0x20};  // 500000 µs a quarter
  for (const ProbeGroup& group : groups) {
    for (const Bytes& event : group.events) fixture::append(events, event);
    events.push_back(kGroupTicks);
  }
  fixture::append(events, Bytes{0xFF, 0x2F, 0});
  return fixture::song_with_events(events);
}

// What a group becomes; without a conversion, the events as they are.
std::vector<Bytes> converted(const ProbeGroup& group, std::optional<Mt32Conversion> conversion) {
  if (!conversion) return group.events;
  std::vector<Bytes> out;
  for (const Bytes& event : group.events) {
    if ((event[0] & 0xF0) == 0xC0) {
      const std::vector<Bytes> mapped = program_change(event[0] & 0x0F, event[1], *conversion);
      out.insert(out.end(), mapped.begin(), mapped.end());
    } else if (mt32_keeps_control_change(event[1], *conversion)) {
      out.push_back(event);
    }
  }
  return out;
}

// The program and control changes of a midicsv listing by millisecond, from its one tempo.
struct ControlEvents {
  std::map<int64_t, std::vector<Bytes>> at_ms;
  size_t count = 0;
  int tempos = 0;
};

ControlEvents read_midicsv(const fs::path& csv) {
  ControlEvents out;
  int64_t division = 1, tempo = 500000;
  std::ifstream in(csv);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream columns(line);
    for (std::string field; std::getline(columns, field, ',');) {
      fields.push_back(field.erase(0, std::min(field.find_first_not_of(' '), field.size())));
    }
    if (fields.size() < 3) continue;
    const std::string& type = fields[2];
    if (type == "Header" && fields.size() == 6) division = std::stoll(fields[5]);
    if (type == "Tempo" && fields.size() == 4) {
      tempo = std::stoll(fields[3]);
      ++out.tempos;
    }
    Bytes event;
    if (type == "Program_c" && fields.size() == 5) {
      event = {static_cast<uint8_t>(0xC0 | std::stoi(fields[3])),
               static_cast<uint8_t>(std::stoi(fields[4]))};
    } else if (type == "Control_c" && fields.size() == 6) {
      event = {static_cast<uint8_t>(0xB0 | std::stoi(fields[3])),
               static_cast<uint8_t>(std::stoi(fields[4])),
               static_cast<uint8_t>(std::stoi(fields[5]))};
    } else {
      continue;
    }
    const int64_t microseconds = std::stoll(fields[1]) * tempo / division;
    out.at_ms[(microseconds + 500) / 1000].push_back(event);
    ++out.count;
  }
  return out;
}

// Status bytes in hex, data bytes in decimal, as the groups name them.
std::string listed(const std::vector<Bytes>& events) {
  std::ostringstream out;
  for (const Bytes& event : events) {
    out << " [" << std::hex << int{event[0]} << std::dec;
    for (size_t i = 1; i < event.size(); ++i) out << " " << int{event[i]};
    out << "]";
  }
  return events.empty() ? " nothing" : out.str();
}

bool run(const std::string& command) {
  const int status = std::system((command + " > /dev/null 2>&1").c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// WildMIDI converts the probe without (-g 0), to GM (-g 1) and to GS (-g 2); midicsv reads what it
// wrote, and every group must come out as the table and the bank rule say, at its own time.
TEST(Mt32InstrumentsExternal, WildMidiConvertsTheProbeAsTheTableSays) {
  REQUIRE_PROGRAM("wildmidi", "wildmidi");
  REQUIRE_PROGRAM("midicsv", "midicsv");
  TemporaryFolder folder("mt32-instruments");
  const std::vector<ProbeGroup> groups = probe_groups();
  const fs::path xmi = folder.path() / "probe.xmi";
  {
    const Bytes file = fixture::standalone_xmi(probe_song(groups));
    std::ofstream out(xmi, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  const struct {
    const char* flag;
    std::optional<Mt32Conversion> conversion;
  } modes[] = {{"0", std::nullopt}, {"1", kGm}, {"2", kGs}};
  for (const auto& mode : modes) {
    const std::string g = std::string("-g ") + mode.flag;
    const fs::path midi = folder.path() / (std::string(mode.flag) + ".mid");
    const fs::path csv = folder.path() / (std::string(mode.flag) + ".csv");
    ASSERT_TRUE(run("wildmidi " + g + " --tomidi='" + midi.string() + "' '" + xmi.string() + "'"))
        << g;
    ASSERT_TRUE(run("midicsv '" + midi.string() + "' '" + csv.string() + "'")) << g;
    const ControlEvents theirs = read_midicsv(csv);
    EXPECT_EQ(theirs.tempos, 1) << g;

    size_t expected_count = 0;
    int failures = 0;
    for (size_t i = 0; i < groups.size() && failures < 10; ++i) {
      const std::vector<Bytes> expected = converted(groups[i], mode.conversion);
      expected_count += expected.size();
      const auto found = theirs.at_ms.find(static_cast<int64_t>(i) * kGroupMs);
      const std::vector<Bytes> written =
          found == theirs.at_ms.end() ? std::vector<Bytes>{} : found->second;
      if (written != expected) {
        ++failures;
        ADD_FAILURE() << g << ": " << groups[i].what << " became" << listed(written) << ", not"
                      << listed(expected);
      }
    }
    if (failures == 0) {
      EXPECT_EQ(theirs.count, expected_count) << g << ": events at other times";
    }
  }
}

}  // namespace

}  // namespace sngcut
