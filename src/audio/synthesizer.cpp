// The synthesizer, driven as the command line's file render drives it: the player timed by
// the samples rendered, a block of the audio period's frames at a time, until the player stops.
#include "audio/synthesizer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "audio/audio_libraries.h"

namespace sngcut {

namespace {

// FluidSynth prints its complaints on standard error; sngcut says what went wrong itself.
void silence_fluidsynth_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      audio_libraries().fluid_set_log_function(level, nullptr, nullptr);
    }
  });
}

// Why `path` can't be a SoundFont: it can't be read, or it isn't one.
std::string why_not_loaded(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::strerror(errno);
  std::fclose(file);
  if (!audio_libraries().fluid_is_soundfont(path.c_str())) return "is not a SoundFont";
  return "is a SoundFont that can't be loaded";
}

}  // namespace

// The SoundFont is loaded once, into a synthesizer that only holds it; each song plays on a
// synthesizer of its own, made for it with that SoundFont lent to it. A synthesizer that has
// played a song keeps traces of it that a reset leaves (the command line's render of the next
// would differ), and making one costs little beside loading a SoundFont.
struct Synthesizer::Engine {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;  // the SoundFont's holder
  fluid_sfont_t* soundfont = nullptr;
  ~Engine() {
    if (synth != nullptr) audio_libraries().delete_fluid_synth(synth);
    if (settings != nullptr) audio_libraries().delete_fluid_settings(settings);
  }
};

Synthesizer::Synthesizer(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
Synthesizer::~Synthesizer() = default;

std::unique_ptr<Synthesizer> Synthesizer::load(const std::string& soundfont, int32_t sample_rate,
                                               std::string* problem) {
  silence_fluidsynth_log();
  // One load at a time: FluidSynth's loaders start libraries (GLib's types, libinstpatch) that
  // aren't made for starting on several threads at once. The SoundFont's samples are shared
  // among the synthesizers of a process, so the second load is quick.
  static std::mutex loading;
  const std::lock_guard<std::mutex> hold(loading);
  auto engine = std::make_unique<Engine>();
  engine->settings = audio_libraries().new_fluid_settings();
  if (engine->settings == nullptr) {
    *problem = "FluidSynth can't be started";
    return nullptr;
  }
  audio_libraries().fluid_settings_setnum(engine->settings, "synth.sample-rate", sample_rate);
  engine->synth = audio_libraries().new_fluid_synth(engine->settings);
  if (engine->synth == nullptr) {
    *problem = "FluidSynth can't be started";
    return nullptr;
  }
  // A file that is no SoundFont is not handed to the loader, which complains of it at length.
  if (!audio_libraries().fluid_is_soundfont(soundfont.c_str())) {
    *problem = why_not_loaded(soundfont);
    return nullptr;
  }
  const int id = audio_libraries().fluid_synth_sfload(engine->synth, soundfont.c_str(), 1);
  if (id == FLUID_FAILED) {
    *problem = why_not_loaded(soundfont);
    return nullptr;
  }
  engine->soundfont = audio_libraries().fluid_synth_get_sfont_by_id(engine->synth, id);
  return std::unique_ptr<Synthesizer>(new Synthesizer(std::move(engine)));
}

Synthesizer::Played Synthesizer::play(const std::vector<uint8_t>& smf, const FrameOutput& output,
                                      const std::atomic<bool>& cancel) {
  fluid_synth_t* synth = audio_libraries().new_fluid_synth(engine_->settings);
  if (synth == nullptr) return Played::kStopped;
  fluid_player_t* player = nullptr;
  Played played = Played::kWhole;
  if (audio_libraries().fluid_synth_add_sfont(synth, engine_->soundfont) == FLUID_FAILED ||
      (player = audio_libraries().new_fluid_player(synth)) == nullptr) {
    played = Played::kStopped;
  }
  if (played == Played::kWhole &&
      (audio_libraries().fluid_player_add_mem(player, smf.data(), smf.size()) != FLUID_OK ||
       audio_libraries().fluid_player_play(player) != FLUID_OK)) {
    played = Played::kUnplayable;
  }
  float block[kSynthBlockFrames * 2];
  while (played == Played::kWhole &&
         audio_libraries().fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
    if (cancel.load(std::memory_order_relaxed) ||
        audio_libraries().fluid_synth_write_float(synth, kSynthBlockFrames, block, 0, 2, block, 1,
                                                  2) != FLUID_OK ||
        !output(block, kSynthBlockFrames)) {
      played = Played::kStopped;
    }
  }
  if (player != nullptr) {
    audio_libraries().fluid_player_stop(player);
    audio_libraries().delete_fluid_player(player);
  }
  // Lent, not given: the holder frees it.
  audio_libraries().fluid_synth_remove_sfont(synth, engine_->soundfont);
  audio_libraries().delete_fluid_synth(synth);
  return played;
}

}  // namespace sngcut
