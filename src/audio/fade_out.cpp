// The delay line of the fade-out.
#include "audio/fade_out.h"

#include <algorithm>
#include <utility>

namespace sngcut {

namespace {
// Delays a stream of stereo frames in a ring: take() fills it and has release() push out the
// oldest frames once it is full, so that finish() can still scale what remains before releasing
// it.
constexpr size_t kChannels = 2;
}

FadeOut::FadeOut(size_t fade_frames, Output output)
    : capacity_(fade_frames), output_(std::move(output)), held_(fade_frames * kChannels) {}

bool FadeOut::release(size_t frames) {
  while (frames > 0) {
    // Stops at the ring's end, since the output is given contiguous samples; the rest follows from
    // slot 0.
    const size_t piece = std::min(frames, capacity_ - first_);
    if (!output_(held_.data() + first_ * kChannels, piece)) return false;
    first_ = (first_ + piece) % capacity_;
    count_ -= piece;
    frames -= piece;
  }
  return true;
}

bool FadeOut::take(const float* samples, size_t frames) {
  // Without a ring there is nothing to hold back, and the modulo below would divide by zero.
  if (capacity_ == 0) return output_(samples, frames);
  while (frames > 0) {
    if (count_ == capacity_ && !release(std::min(frames, capacity_))) return false;
    const size_t free_at = (first_ + count_) % capacity_;
    // With capacity_ 5, first_ 3 and count_ 1, free_at is 4 and one frame fits before the wrap;
    // the next round goes on at slot 0.
    const size_t piece = std::min({frames, capacity_ - count_, capacity_ - free_at});
    std::copy(samples, samples + piece * kChannels, held_.begin() + free_at * kChannels);
    count_ += piece;
    samples += piece * kChannels;
    frames -= piece;
  }
  return true;
}

bool FadeOut::finish() {
  // Frame i of the n left plays at (n - i) / n of its loudness: the last one nearly silent.
  const size_t n = count_;
  for (size_t i = 0; i < n; ++i) {
    // With n = 4 the gains are 0.8, 0.6, 0.4 and 0.2.
    const float gain = static_cast<float>(n - i) / static_cast<float>(n + 1);
    float* frame = held_.data() + ((first_ + i) % capacity_) * kChannels;
    for (size_t channel = 0; channel < kChannels; ++channel) frame[channel] *= gain;
  }
  return release(n);
}

}  // namespace sngcut
