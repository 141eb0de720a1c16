// How a render ends, without a synthesizer: the plan from a song's timeline and the settings,
// and the frames it lets through, fades or leaves off.
#include "audio/song_ending.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sngcut {

namespace {

constexpr int32_t kRate = 100;  // frames a second, small enough to count by hand

AudioSong timeline(std::optional<uint64_t> passes_end, uint64_t music_end) {
  AudioSong song;
  song.passes_end = passes_end;
  song.music_end = music_end;
  return song;
}

TEST(SongEnding, PlansTheFadeOnTheMusicTheTailAndTheCut) {
  const struct {
    const char* what;
    std::optional<uint64_t> passes_end;  // ticks of 1/120 s
    uint64_t music_end;
    int32_t fade, longest;
    EndingPlan expected;
  } cases[] = {
      // The fade starts where the passes end (on the block of frames FluidSynth may send the
      // next pass's first events in: half a tick and a block early) and the file ends with it.
      {"endless", 1200, 1800, 5, 3600, {896, 500, 1396, false, -1}},
      // --fade=0: the passes and the release, its inaudible tail left off after the music.
      {"endless, no fade", 1200, 1200, 0, 3600, {-1, 0, 360000, true, 1000}},
      {"ends", std::nullopt, 2400, 5, 3600, {-1, 0, 360000, true, 2000}},
      // Cut by the longest render, faded into the cut.
      {"endless past the longest", 1200, 1800, 5, 8, {300, 500, 800, true, -1}},
      {"music past the longest", std::nullopt, 2400, 5, 12, {700, 500, 1200, true, 2000}},
      // The release alone runs into the cut: stopped there, not faded.
      {"release past the longest", std::nullopt, 2400, 5, 30, {-1, 0, 3000, true, 2000}},
      {"fade longer than the longest", 1200, 1800, 10, 4, {0, 400, 400, true, -1}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const EndingPlan plan =
        plan_ending(timeline(test.passes_end, test.music_end), kRate, test.fade, test.longest);
    EXPECT_EQ(plan.fade_start, test.expected.fade_start);
    EXPECT_EQ(plan.fade_frames, test.expected.fade_frames);
    EXPECT_EQ(plan.stop, test.expected.stop);
    EXPECT_EQ(plan.stop_is_cut, test.expected.stop_is_cut);
    EXPECT_EQ(plan.quiet_after, test.expected.quiet_after);
  }
}

// A render's frames, the left channel `level(i)`, the right its negation, through the ending in
// blocks of `block`; what comes out, and whether the ending stopped the render.
struct Ended {
  std::vector<float> left;
  bool reached = false;
  bool cut = false;
};

template <typename Level>
Ended end(const EndingPlan& plan, size_t frames, size_t block, Level level) {
  Ended ended;
  SongEnding ending(plan, [&](const float* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(samples[i * 2], -samples[i * 2 + 1]);
      ended.left.push_back(samples[i * 2]);
    }
    return true;
  });
  std::vector<float> samples;
  for (size_t done = 0; done < frames; done += block) {
    samples.clear();
    for (size_t i = done; i < std::min(frames, done + block); ++i) {
      samples.push_back(level(i));
      samples.push_back(-level(i));
    }
    if (!ending.take(samples.data(), samples.size() / 2)) break;
  }
  ending.finish();
  ended.reached = ending.reached();
  ended.cut = ending.cut();
  return ended;
}

TEST(SongEnding, FadesFromFullToSilenceAndEndsWithTheFade) {
  EndingPlan plan;
  plan.fade_start = 300;
  plan.fade_frames = 200;
  plan.stop = 500;
  for (size_t block : {64, 7, 1000}) {
    SCOPED_TRACE(block);
    const Ended ended = end(plan, 2000, block, [](size_t) { return 0.5f; });
    ASSERT_EQ(ended.left.size(), 500u);
    EXPECT_TRUE(ended.reached);
    EXPECT_FALSE(ended.cut);
    for (size_t i = 0; i <= 300; ++i) ASSERT_EQ(ended.left[i], 0.5f) << i;
    for (size_t i = 301; i < 500; ++i) ASSERT_LT(ended.left[i], ended.left[i - 1]) << i;
    EXPECT_FLOAT_EQ(ended.left[400], 0.25f);
    EXPECT_FLOAT_EQ(ended.left.back(), 0.5f / 200);
  }
}

// Frame i of a render whose music ends at frame 100: above -60 dBFS after it at `last_loud`
// and every third frame before that, quieter (but not silent) elsewhere, the music included.
float release(size_t i, size_t last_loud) {
  const bool loud = i > 100 && i <= last_loud && (i == last_loud || i % 3 == 0);
  return loud ? 0.002f : 0.0009f;
}

TEST(SongEnding, LeavesOffTheInaudibleTailAfterTheMusicOnly) {
  EndingPlan plan;
  plan.quiet_after = 100;
  const struct {
    const char* what;
    size_t last_loud;  // 0: none
    size_t kept;
  } cases[] = {
      {"a quiet tail after a loud release", 400, 401},
      {"quiet from the music's end", 0, 100},
      {"loud to the last frame", 999, 1000},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    for (size_t block : {64, 1}) {
      const Ended ended =
          end(plan, 1000, block, [&](size_t i) { return release(i, test.last_loud); });
      ASSERT_EQ(ended.left.size(), test.kept);
      // The quiet patches before the last loud frame stay, as they came.
      for (size_t i = 0; i < test.kept; ++i) {
        ASSERT_EQ(ended.left[i], release(i, test.last_loud)) << i;
      }
      EXPECT_FALSE(ended.reached);
    }
  }
}

TEST(SongEnding, ACutIsSaidAndAFadeIntoItHeard) {
  const EndingPlan plan = plan_ending(timeline(std::nullopt, 2400), kRate, 2, 10);
  const Ended ended = end(plan, 5000, 64, [](size_t) { return 1.0f; });
  ASSERT_EQ(ended.left.size(), 1000u);
  EXPECT_TRUE(ended.cut);
  EXPECT_EQ(ended.left[800], 1.0f);
  EXPECT_FLOAT_EQ(ended.left[900], 0.5f);
  // A render that ends before its stop is neither.
  const Ended short_one = end(plan, 500, 64, [](size_t) { return 1.0f; });
  EXPECT_EQ(short_one.left.size(), 500u);
  EXPECT_FALSE(short_one.reached);
  EXPECT_FALSE(short_one.cut);
}

}  // namespace

}  // namespace sngcut
