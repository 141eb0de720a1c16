// Songs played through the driver model: the timbres they list and ask for, loops, the end.
#include "adlib/opl_song.h"

#include <gtest/gtest.h>

#include "adlib/bank_fixture.h"
#include "xmi_fixture.h"

namespace sngcut {
namespace {

using adlib::Chip;
using adlib::TimbreBank;
using adlib::TimbreKey;

TimbreBank bank_of(const std::vector<uint8_t>& bytes) {
  std::string problem;
  return *TimbreBank::read(bytes.data(), bytes.size(), &problem);
}

const std::vector<uint8_t> kBank = fixture::timbre_bank(
    {{5, 0,
      fixture::two_operator(0, {0x21, 0x10, 0xF1, 0x53, 0}, 0x06, {0x31, 0x00, 0xF2, 0x74, 0})},
     {36, 127, fixture::two_operator(48, {}, 0, {})}});

int key_ons(const fixture::RegisterLog& log) {
  int count = 0;
  for (const fixture::Write& w : log.writes) {
    if ((w.reg & 0xF0) == 0xB0 && (w.reg & 0x0F) <= 8 && (w.value & 0x20)) ++count;
  }
  return count;
}

TEST(OplSong, PlaysTheSongsNotesAndSaysWhichTimbresTheBankLacks) {
  fixture::SongSpec recipe;
  recipe.program = 5;  // on channel 0, which the driver ignores: the TIMB chunk lists (5, 0)
  recipe.notes = {{0, 1, 60, 100, 60}, {60, 9, 36, 90, 30}, {10, 9, 38, 90, 30}};
  const TimbreBank bank = bank_of(kBank);
  fixture::RegisterLog log;
  const auto data = fixture::form_data(fixture::song(recipe));
  const adlib::OplPlay play = adlib::play_song(data.data(), data.size(), bank, Chip::kOpl2, 0, log);
  ASSERT_TRUE(play.playable);
  EXPECT_TRUE(play.has_timbre_list);
  // MIDI channel 2 plays its first program, 68, which the bank lacks; drum 38 is missing too.
  EXPECT_EQ(play.missing, (std::vector<TimbreKey>{{68, 0}, {38, 127}}));
  EXPECT_EQ(key_ons(log), 1);      // the drum
  EXPECT_EQ(play.end_tick, 100u);  // where the events end, the last (silent) note's end
}

// The ticks of the key-on and key-off writes on voice 0, from its first key-on (the driver's
// start keys it off).
std::vector<std::pair<uint64_t, bool>> keyings(const fixture::RegisterLog& log) {
  std::vector<std::pair<uint64_t, bool>> keys;
  for (const fixture::Write& w : log.writes) {
    const bool on = (w.value & 0x20) != 0;
    if (w.reg == 0xB0 && (on || !keys.empty())) keys.push_back({w.tick, on});
  }
  return keys;
}

TEST(OplSong, TheDriverWaitsATickForADelayOfZeroAndEndsAKeyAtVelocityZero) {
  struct Case {
    const char* what;
    fixture::Bytes events;  // after a program change on MIDI channel 2
    std::vector<std::pair<uint64_t, bool>> keyings;
  };
  const Case cases[] = {
      {"a note after delays 10 and 0 starts at 11",
       {0x0A, 0x00, 0x91, 60, 100, 5},
       {{11, true}, {16, false}}},
      {"delays 7F 7F 10 add up", {0x7F, 0x7F, 0x10, 0x91, 60, 100, 5}, {{270, true}, {275, false}}},
      {"velocity 0 ends the key's note then, long before its duration",
       {0x91, 60, 100, 60, 0x14, 0x91, 60, 0, 10},
       {{0, true}, {20, false}}},
  };
  const TimbreBank bank = bank_of(kBank);
  for (const Case& c : cases) {
    fixture::Bytes events = {0xC1, 5};
    events.insert(events.end(), c.events.begin(), c.events.end());
    events.insert(events.end(), {0x78, 0xFF, 0x2F, 0x00});
    const auto data = fixture::form_data(fixture::song_with_events(events));
    fixture::RegisterLog log;
    adlib::play_song(data.data(), data.size(), bank, Chip::kOpl2, 0, log);
    EXPECT_EQ(keyings(log), c.keyings) << c.what;
  }
}

TEST(OplSong, AnEndlessLoopPlaysAsOftenAsAskedAndACutEndsEveryNote) {
  // FOR 0 (forever) around one note of 120 ticks on channel 2's patch 5.
  const fixture::Bytes events = {0xC1, 5,                // program 5 on channel 2
                                 0xB1, 116,  0,          // FOR, endless
                                 0x91, 60,   100, 0x78,  // the note, 120 ticks
                                 0x78, 0xB1, 117, 127,   // NEXT, 120 ticks later
                                 0xFF, 0x2F, 0x00};
  const auto data = fixture::form_data(fixture::song_with_events(events));
  const TimbreBank bank = bank_of(kBank);
  for (const uint8_t plays : {1, 2, 3}) {
    fixture::RegisterLog log;
    const adlib::OplPlay play =
        adlib::play_song(data.data(), data.size(), bank, Chip::kOpl2, plays, log);
    EXPECT_EQ(key_ons(log), plays);
    EXPECT_EQ(play.end_tick, 120u * plays);
    EXPECT_EQ(play.missing, (std::vector<TimbreKey>{{0, 0}}));  // the TIMB chunk's one entry
  }
  fixture::RegisterLog log;
  const adlib::OplPlay cut =
      adlib::play_song(data.data(), data.size(), bank, Chip::kOpl2, 3, log, 180);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.end_tick, 180u);
  EXPECT_EQ(log.writes.back().tick, 180u);
  EXPECT_FALSE(log.writes.back().value & 0x20);  // the second note ended at the cut
  EXPECT_EQ(key_ons(log), 2);
}

TEST(OplSong, ABankOfFourOperatorTimbresOrNamedOplPlaysOnOpl3) {
  const TimbreBank two = bank_of(kBank);
  const TimbreBank four = bank_of(fixture::timbre_bank({{0, 0, std::vector<uint8_t>(23)}}));
  EXPECT_EQ(adlib::default_chip(two, false), Chip::kOpl2);
  EXPECT_EQ(adlib::default_chip(two, true), Chip::kOpl3);
  EXPECT_EQ(adlib::default_chip(four, false), Chip::kOpl3);
}

}  // namespace
}  // namespace sngcut
