// The fade and the cut as gains by frame, and the tail below hearing held back until a louder
// frame shows it was not the tail.
#include "audio/song_ending.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "midi/xmidi_events.h"

namespace sngcut {

namespace {

constexpr size_t kChannels = 2;
// A frame quieter than this (-60 dBFS) in both channels is not heard over any room's noise.
constexpr float kInaudible = 0.001f;
// Quiet frames held back at most, 20 s at 48 kHz, to bound what a worker keeps: a longer quiet
// after the music is passed on, and only what follows it can still be left off.
constexpr size_t kMostHeldFrames = 20 * 48000;

int64_t frames_of(uint64_t ticks, int32_t rate) {
  return static_cast<int64_t>(ticks * static_cast<uint64_t>(rate) / xmidi::kTicksPerSecond);
}

// Where a render of the song that goes on past `ticks` can first part from one that ends there:
// FluidSynth's player sends an event in the block of frames in which its time, rounded to the
// nearest tick, falls, so up to half a tick and a block early.
int64_t first_frame_changed(uint64_t ticks, int32_t rate) {
  const int64_t early = frames_of(ticks, rate) -
                        rate / (2 * static_cast<int32_t>(xmidi::kTicksPerSecond)) -
                        kSynthBlockFrames;
  return std::max<int64_t>(early / kSynthBlockFrames * kSynthBlockFrames, 0);
}

bool quiet(const float* frame) {
  return std::fabs(frame[0]) < kInaudible && std::fabs(frame[1]) < kInaudible;
}

}  // namespace

int64_t music_frame(uint64_t ticks, int32_t rate) {
  return frames_of(ticks, rate);
}

EndingPlan plan_ending(const AudioSong& song, int32_t rate, int32_t fade_seconds,
                       int32_t max_length_seconds) {
  EndingPlan plan;
  const int64_t fade = int64_t{fade_seconds} * rate;
  const int64_t longest = int64_t{max_length_seconds} * rate;
  if (song.loop_end) {
    plan.stop = music_frame(*song.loop_end, rate);
  } else if (song.passes_end && fade > 0) {
    plan.fade_start = first_frame_changed(*song.passes_end, rate);
    plan.fade_frames = fade;
    plan.stop = plan.fade_start + fade;
  } else {
    plan.quiet_after = frames_of(song.music_end, rate);
  }
  if (plan.stop < 0 || plan.stop > longest) {
    plan.stop = longest;
    plan.stop_is_cut = true;
    // The music still plays there: it fades into the cut.
    if (plan.fade_start >= 0 || plan.quiet_after > longest - fade) {
      plan.fade_frames = std::min(fade, longest);
      plan.fade_start = longest - plan.fade_frames;
    }
  }
  return plan;
}

SongEnding::SongEnding(const EndingPlan& plan, FrameOutput output)
    : plan_(plan), output_(std::move(output)) {}

bool SongEnding::pass(const float* samples, size_t frames) {
  const int64_t first = at_;
  at_ += static_cast<int64_t>(frames);
  if (plan_.fade_frames <= 0 || at_ <= plan_.fade_start) return out(samples, frames);
  faded_.assign(samples, samples + frames * kChannels);
  for (size_t i = 0; i < frames; ++i) {
    const int64_t into = first + static_cast<int64_t>(i) - plan_.fade_start;
    if (into < 0) continue;
    // Frame k of the n faded plays at (n - k) / n of its loudness: the last one nearly silent.
    const float gain = static_cast<float>(std::max<int64_t>(plan_.fade_frames - into, 0)) /
                       static_cast<float>(plan_.fade_frames);
    for (size_t channel = 0; channel < kChannels; ++channel) {
      faded_[i * kChannels + channel] *= gain;
    }
  }
  return out(faded_.data(), frames);
}

bool SongEnding::out(const float* samples, size_t frames) {
  refused_ = refused_ || (frames > 0 && !output_(samples, frames));
  return !refused_;
}

bool SongEnding::release_held() {
  const bool passed = held_.empty() || pass(held_.data(), held_.size() / kChannels);
  held_.clear();
  return passed;
}

bool SongEnding::take(const float* samples, size_t frames) {
  const int64_t taken = at_ + held_frames();
  if (plan_.stop >= 0 && taken + static_cast<int64_t>(frames) >= plan_.stop) {
    frames = static_cast<size_t>(std::max<int64_t>(plan_.stop - taken, 0));
    reached_ = true;
  }
  size_t i = 0;
  // The music's own frames go on as they are.
  if (plan_.quiet_after < 0 || taken < plan_.quiet_after) {
    i = plan_.quiet_after < 0 ? frames
                              : std::min(frames, static_cast<size_t>(plan_.quiet_after - taken));
    if (!pass(samples, i)) return false;
  }
  // After it, each run of quiet frames is held until an audible one shows it is no tail.
  while (i < frames) {
    const float* frame = samples + i * kChannels;
    if (quiet(frame)) {
      if (held_frames() >= static_cast<int64_t>(kMostHeldFrames) && !release_held()) return false;
      held_.insert(held_.end(), frame, frame + kChannels);
      ++i;
      continue;
    }
    size_t loud = i + 1;
    while (loud < frames && !quiet(samples + loud * kChannels)) ++loud;
    if (!release_held() || !pass(frame, loud - i)) return false;
    i = loud;
  }
  return !reached_;
}

}  // namespace sngcut
