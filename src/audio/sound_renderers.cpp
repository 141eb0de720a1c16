// FluidSynth and the AdLib chip as renderers: each plays a song's frames, which go through the
// song's ending into the encoder, so that both end and are encoded alike.
#include "audio/sound_renderers.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "adlib/opl_song.h"
#include "audio/encoder.h"
#include "audio/opl_synthesizer.h"
#include "audio/song_ending.h"
#include "audio/synthesizer.h"

namespace sngcut {

namespace {

// An instrument playing the song's frames into `output`.
using PlayFrames = std::function<Synthesizer::Played(const FrameOutput& output)>;

// The frames `play` gives, ended as the song's plan says and encoded into `file`: the seconds
// written where the render is whole.
std::optional<double> encode_render(AudioSong& song, SongFile& file, const AudioSettings& settings,
                                    const std::atomic<bool>& cancel, const PlayFrames& play,
                                    AudioOutcome* outcome) {
  AudioEncoder encoder(file, settings.format);
  const int32_t rate = audio_sample_rate(settings.format);
  // The longest a render may be: the cut, and the release after a song that ends before it.
  const int64_t most_frames = (int64_t{settings.max_length_seconds} + 60) * rate;
  const EndingPlan plan =
      plan_ending(song, rate, settings.fade_seconds, settings.max_length_seconds);
  // The loop marked on the frames the music plays it at, unless the render is cut before.
  std::optional<LoopFrames> loop;
  if (song.loop_start && song.loop_end && !plan.stop_is_cut) {
    const int64_t start = music_frame(*song.loop_start, rate);
    loop = LoopFrames{start, music_frame(*song.loop_end, rate) - start};
  }
  if (!encoder.open(song.tags, settings.quality, most_frames, loop)) {
    outcome->failure = file.write_failure();
    if (!outcome->failure.error) outcome->failure.detail = "can't be encoded";
    return std::nullopt;
  }
  uint64_t written = 0;
  SongEnding ending(plan, [&](const float* samples, size_t frames) {
    written += frames;
    return encoder.write(samples, frames);
  });
  const Synthesizer::Played played =
      play([&](const float* samples, size_t frames) { return ending.take(samples, frames); });
  song.smf = {};
  song.form_data = {};
  if (played == Synthesizer::Played::kUnplayable) {
    outcome->unplayable = true;
    return std::nullopt;
  }
  // Stopped where the ending is reached, which is no failure.
  const bool whole = played == Synthesizer::Played::kWhole || (ending.reached() && !cancel);
  ending.finish();
  if (!whole || !encoder.close()) {
    if (!cancel) outcome->failure = file.write_failure();
    return std::nullopt;
  }
  outcome->cut = ending.cut();
  return static_cast<double>(written) / rate;
}

class SoundFontRenderer : public Renderer {
 public:
  SoundFontRenderer(const AudioSettings& settings, std::unique_ptr<Synthesizer> synthesizer)
      : settings_(settings), synthesizer_(std::move(synthesizer)) {}

  std::optional<double> render(AudioSong& song, SongFile& file, const std::atomic<bool>& cancel,
                               AudioOutcome* outcome) override {
    return encode_render(
        song, file, settings_, cancel,
        [&](const FrameOutput& output) { return synthesizer_->play(song.smf, output, cancel); },
        outcome);
  }

 private:
  AudioSettings settings_;
  std::unique_ptr<Synthesizer> synthesizer_;
};

class AdlibRenderer : public Renderer {
 public:
  AdlibRenderer(const AudioSettings& settings, std::unique_ptr<OplSynthesizer> chip)
      : settings_(settings), chip_(std::move(chip)) {}

  bool plays_nothing(const AudioSong& song, AudioOutcome* outcome) override {
    return plays_on_silent_channels(song, outcome);
  }

  std::optional<double> render(AudioSong& song, SongFile& file, const std::atomic<bool>& cancel,
                               AudioOutcome* outcome) override {
    // The driver plays the song to its own end, which may be past the MIDI file's: the music
    // lasts until then, and fades into a cut there as the SoundFont's does.
    song.music_end = std::max(
        song.music_end,
        adlib::latest_end_tick(song.form_data.data(), song.form_data.size(), song.endless_plays));
    const auto play = [&](const FrameOutput& output) {
      adlib::OplPlay play;
      const Synthesizer::Played played =
          chip_->play(song.form_data.data(), song.form_data.size(), *settings_.bank, settings_.chip,
                      song.endless_plays, UINT64_MAX, output, cancel, &play);
      outcome->missing_timbres = play.missing;
      outcome->used_timbres = play.used;
      outcome->lists_timbres = play.has_timbre_list;
      return played;
    };
    return encode_render(song, file, settings_, cancel, play, outcome);
  }

 private:
  AudioSettings settings_;
  std::unique_ptr<OplSynthesizer> chip_;
};

}  // namespace

std::unique_ptr<Renderer> load_soundfont_renderer(const AudioSettings& settings,
                                                  std::string* problem) {
  std::unique_ptr<Synthesizer> synthesizer =
      Synthesizer::load(settings.soundfont.path, audio_sample_rate(settings.format), problem);
  if (!synthesizer) {
    *problem = soundfont_named(settings.soundfont) + ": " + *problem;
    return nullptr;
  }
  return std::make_unique<SoundFontRenderer>(settings, std::move(synthesizer));
}

std::unique_ptr<Renderer> load_adlib_renderer(const AudioSettings& settings, std::string* problem) {
  std::unique_ptr<OplSynthesizer> chip =
      OplSynthesizer::load(audio_sample_rate(settings.format), problem);
  if (!chip) {
    *problem = "--synth=adlib: " + *problem;
    return nullptr;
  }
  return std::make_unique<AdlibRenderer>(settings, std::move(chip));
}

}  // namespace sngcut
