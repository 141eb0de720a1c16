// The plays of a song's endless loop in a render: its passes, and enough more of them for the
// fade to be heard on the music.
#include "midi/loop_plays.h"

#include <gtest/gtest.h>

#include "smf_reader.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

// Notes of 2 s (240 ticks), the middle two in an endless loop: FOR before the second, NEXT
// after the third; `pass` ticks a pass.
fixture::Bytes endless_song() {
  fixture::SongSpec recipe;
  recipe.notes = {
      {0, 0, 60, 100, 240}, {240, 0, 64, 100, 240}, {240, 0, 67, 100, 240}, {240, 0, 72, 127, 600}};
  recipe.controllers = {{1, 0, 116, 0}, {3, 0, 117, 127}};
  return fixture::song(recipe);
}
constexpr uint64_t kPass = 480;

// The plays of the song whose FORM data is `data`, with its file.
struct Planned {
  LoopPlays plays;
  std::vector<uint8_t> smf;
};
std::optional<Planned> planned(const fixture::Bytes& data, uint8_t loops, int32_t fade_seconds) {
  std::optional<LoopPlays> plays = plan_loop_plays(
      [&](const MidiConversion& conversion) {
        return plan_smf(data.data(), data.size(), conversion);
      },
      loops, fade_seconds);
  if (!plays) return std::nullopt;
  std::vector<uint8_t> smf = smf_file(plays->plan);
  return Planned{std::move(*plays), std::move(smf)};
}

// The Note Ons of key `key` in the file.
size_t note_ons(const std::vector<uint8_t>& smf, uint8_t key) {
  const std::optional<smf::File> file = smf::read_smf(smf);
  EXPECT_TRUE(file.has_value());
  size_t count = 0;
  for (const smf::TimedEvent& event : file->timeline) {
    count += event.bytes.size() == 3 && event.bytes[0] == 0x90 && event.bytes[1] == key &&
             event.bytes[2] > 0;
  }
  return count;
}

TEST(LoopPlays, AnEndlessLoopPlaysItsPassesThenOnThroughTheFade) {
  const fixture::Bytes data = fixture::form_data(endless_song());
  const struct {
    uint8_t loops;
    int32_t fade;
    std::optional<uint64_t> passes_end;
    size_t plays;  // of the loop's body in the file
  } cases[] = {
      // 10 s of fade: two passes of 4 s more, and the last note's 5 s after them.
      {0, 10, 240 + 2 * kPass, 2 + 2}, {2, 4, 240 + 2 * kPass, 2 + 1},
      {3, 5, 240 + 3 * kPass, 3 + 1},  {1, 30, 240 + kPass, 1 + 7},
      {2, 0, std::nullopt, 2},  // no fade: the passes, then the song's end
      {1, 0, std::nullopt, 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.loops) + " loops, fade " + std::to_string(test.fade));
    const std::optional<Planned> song = planned(data, test.loops, test.fade);
    ASSERT_TRUE(song.has_value());
    EXPECT_EQ(song->plays.passes_end, test.passes_end);
    EXPECT_EQ(song->plays.passes, test.loops != 0 ? test.loops : 2);
    EXPECT_EQ(song->plays.plan.conversion.loops, test.plays);
    EXPECT_EQ(note_ons(song->smf, 64), test.plays);
    EXPECT_EQ(note_ons(song->smf, 72), 1u);
    // The last note's 5 s after the last pass.
    const uint64_t music_end = song->plays.plan.end_ticks;
    EXPECT_EQ(music_end, 240 + test.plays * kPass + 600);
    if (test.passes_end) {
      EXPECT_GE(music_end, *test.passes_end + uint64_t(test.fade) * 120);
    }
    // Up to the passes' end, the file plays as the --midi --gm --loops=N one does.
    MidiConversion plain{Mt32Conversion::to_general_midi,
                         test.loops != 0 ? test.loops : uint8_t{2}};
    const std::optional<smf::File> ours = smf::read_smf(song->smf);
    const std::optional<smf::File> theirs =
        smf::read_smf(*xmidi_to_smf(data.data(), data.size(), plain));
    ASSERT_TRUE(ours && theirs);
    const int64_t until_ms = int64_t(song->plays.passes_end.value_or(music_end)) * 1000 / 120;
    const auto before = [&](const smf::Timeline& all) {
      smf::Timeline kept;
      for (const smf::TimedEvent& event : all) {
        if (event.ms < until_ms) kept.push_back(event);
      }
      return kept;
    };
    EXPECT_EQ(before(ours->timeline), before(theirs->timeline));
  }
}

TEST(LoopPlays, ASongThatEndsHasNoPassesAndNoPlayableOneNoPlan) {
  const fixture::Bytes data = fixture::form_data(fixture::song({}));
  const std::optional<Planned> song = planned(data, 0, 10);
  ASSERT_TRUE(song.has_value());
  EXPECT_FALSE(song->plays.passes_end.has_value());
  EXPECT_EQ(song->plays.plan.end_ticks, 60u + 60u + 30u);
  const fixture::Bytes none = fixture::xmid({{"TIMB", fixture::kTimbres}});
  EXPECT_FALSE(planned(none, 0, 10).has_value());
}

}  // namespace

}  // namespace sngcut
