// One thread's FluidSynth synthesizer, its SoundFont loaded once, playing Standard MIDI Files
// as the fluidsynth command line renders them to a file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sngcut {

// fluidsynth's -F renders in blocks of the audio period, 64 frames by default; the player
// is looked at between blocks, so the file ends on a block's end.
constexpr int kSynthBlockFrames = 64;

// Takes `frames` interleaved stereo frames of float samples; false stops the song.
using FrameOutput = std::function<bool(const float* samples, size_t frames)>;

class Synthesizer {
 public:
  // The synthesizer at `sample_rate` with FluidSynth's defaults otherwise, `soundfont` loaded;
  // null with `*problem` saying why it can't be loaded.
  static std::unique_ptr<Synthesizer> load(const std::string& soundfont, int32_t sample_rate,
                                           std::string* problem);
  ~Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  enum class Played { kWhole, kUnplayable, kStopped };
  // Plays the file `smf` from a synthesizer at rest to where the command line's render of it
  // ends: blocks of frames while its player plays. kUnplayable where the player refuses the
  // file, kStopped where `output` refused frames or `cancel` was set.
  Played play(const std::vector<uint8_t>& smf, const FrameOutput& output,
              const std::atomic<bool>& cancel);

 private:
  struct Engine;
  explicit Synthesizer(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

}  // namespace sngcut
