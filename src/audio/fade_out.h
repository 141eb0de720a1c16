// The fade at the end of a song that would play forever: the sound held back as long as the
// fade lasts, so that its last seconds can be faded once the end is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sngcut {

// Interleaved stereo frames of float samples in, the same out later, the last `fade_frames` of
// them faded linearly to silence. Holds at most that many frames (8 bytes each).
class FadeOut {
 public:
  // Takes `count` frames of samples out; false stops the song.
  using Output = std::function<bool(const float* samples, size_t frames)>;

  FadeOut(size_t fade_frames, Output output);
  // Hands on the frames that are now more than the fade's length from the end; false once the
  // output has refused frames.
  bool take(const float* samples, size_t frames);
  // Fades the frames held back and hands them on: the song has ended.
  bool finish();

 private:
  // Hands on the oldest `frames` held back.
  bool release(size_t frames);

  size_t capacity_;  // frames
  Output output_;
  std::vector<float> held_;  // a ring of capacity_ frames
  size_t first_ = 0;         // the oldest frame held
  size_t count_ = 0;
};

}  // namespace sngcut
