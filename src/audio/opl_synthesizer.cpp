// The driver's writes fed to the emulator at their samples, and its sound handed on in blocks.
#include "audio/opl_synthesizer.h"

#include <array>
#include <cmath>
#include <vector>

#include "adlib/opl_registers.h"
#include "adlib/opl_release.h"
#include "adlib/vgm_song.h"
#include "audio/opl_library.h"
#include "midi/xmidi_events.h"

namespace sngcut {

struct OplSynthesizer::Chip {
  opl3_chip state;
};

namespace {

// Renders the chip up to each write's sample, then makes the write.
class ChipRender : public adlib::RegisterSink {
 public:
  ChipRender(opl3_chip* chip, int32_t sample_rate, const FrameOutput& output,
             const std::atomic<bool>& cancel)
      : chip_(chip), rate_(sample_rate), output_(output), cancel_(cancel) {}

  void write(uint64_t tick, uint16_t reg, uint8_t value) override {
    render_to(frame_of(tick));
    opl_library().write(chip_, reg, value);
    const int voice = adlib::voice_keyed(reg);
    if (voice >= 0) keys_[static_cast<size_t>(voice)] = value;
  }
  // The song has ended: the notes the driver left keyed on are keyed off, to be released with
  // the rest, as the VGM file ends them.
  void key_off_all() {
    for (size_t voice = 0; voice < keys_.size(); ++voice) {
      if ((keys_[voice] & 0x20) == 0) continue;
      keys_[voice] &= 0xDF;
      const uint16_t reg =
          adlib::channel_register(adlib::kKeyBlockFrequency, static_cast<int>(voice));
      opl_library().write(chip_, reg, keys_[voice]);
    }
  }
  // Renders to `frame`; false once stopped.
  bool render_to(uint64_t frame) {
    while (!stopped_ && frame_ < frame) {
      const size_t frames =
          static_cast<size_t>(std::min<uint64_t>(frame - frame_, adlib::kChipBlockFrames));
      render(frames);
    }
    return !stopped_;
  }
  // Renders blocks until a whole one is quiet (adlib::kInaudible), or `most` frames: as long as
  // a VGM file's release at the most.
  void release(uint64_t most) {
    for (uint64_t done = 0; !stopped_ && done < most; done += adlib::kChipBlockFrames) {
      if (render(adlib::kChipBlockFrames) < adlib::kInaudible) break;
    }
  }
  bool stopped() const { return stopped_; }
  uint64_t frame_of(uint64_t tick) const {
    return static_cast<uint64_t>(
        std::llround(static_cast<double>(tick) * rate_ / adlib::kDriverHertz));
  }

 private:
  // The loudest sample of the block rendered.
  int render(size_t frames) {
    opl_library().generate(chip_, pcm_, static_cast<uint32_t>(frames));
    int loudest = 0;
    for (size_t i = 0; i < 2 * frames; ++i) {
      loudest = std::max(loudest, std::abs(int{pcm_[i]}));
      samples_[i] = pcm_[i] / 32768.0f;
    }
    frame_ += frames;
    if (cancel_.load(std::memory_order_relaxed) || !output_(samples_, frames)) stopped_ = true;
    return loudest;
  }

  opl3_chip* chip_;
  int32_t rate_;
  const FrameOutput& output_;
  const std::atomic<bool>& cancel_;
  uint64_t frame_ = 0;
  bool stopped_ = false;
  std::array<uint8_t, adlib::kOpl3Voices>
      keys_{};  // each voice's key-on and block register as last written
  int16_t pcm_[2 * adlib::kChipBlockFrames];
  float samples_[2 * adlib::kChipBlockFrames];
};

}  // namespace

std::unique_ptr<OplSynthesizer> OplSynthesizer::load(int32_t sample_rate, std::string* problem) {
  if (!load_opl_library(problem)) return nullptr;
  return std::unique_ptr<OplSynthesizer>(new OplSynthesizer(std::make_unique<Chip>(), sample_rate));
}

OplSynthesizer::OplSynthesizer(std::unique_ptr<Chip> chip, int32_t sample_rate)
    : chip_(std::move(chip)), sample_rate_(sample_rate) {}

OplSynthesizer::~OplSynthesizer() = default;

OplSynthesizer::Played OplSynthesizer::play(const uint8_t* form_data, size_t size,
                                            const adlib::TimbreBank& bank, adlib::Chip chip,
                                            uint8_t endless_plays, uint64_t last_tick,
                                            const FrameOutput& output,
                                            const std::atomic<bool>& cancel, adlib::OplPlay* play) {
  opl_library().reset(&chip_->state, static_cast<uint32_t>(sample_rate_));
  ChipRender render(&chip_->state, sample_rate_, output, cancel);
  *play = adlib::play_song(form_data, size, bank, chip, endless_plays, render, last_tick);
  if (!play->playable) return Played::kUnplayable;
  if (render.render_to(render.frame_of(play->end_tick))) {
    render.key_off_all();
    render.release(adlib::kMostReleaseTicks * static_cast<uint64_t>(sample_rate_) /
                   xmidi::kTicksPerSecond);
  }
  return render.stopped() ? Played::kStopped : Played::kWhole;
}

}  // namespace sngcut
