// The chip's writes as the driver makes them, played into a VGM file as players keep them.
#include "audio/vgm_renderer.h"

#include <cstdint>

#include "adlib/vgm_song.h"
#include "midi/xmidi_events.h"

namespace sngcut {

namespace {

// The song file a VGM is written to as it is made, its header filled in at the end.
class VgmFileOutput : public adlib::VgmOutput {
 public:
  explicit VgmFileOutput(SongFile& file) : file_(file) {}
  bool append(const uint8_t* data, size_t size) override { return file_.take(data, size); }
  bool write_header(const uint8_t* data, size_t size) override {
    return file_.write_at(0, data, size);
  }

 private:
  SongFile& file_;
};

class VgmRenderer : public Renderer {
 public:
  explicit VgmRenderer(const AudioSettings& settings) : settings_(settings) {}

  bool plays_nothing(const AudioSong& song, AudioOutcome* outcome) override {
    return plays_on_silent_channels(song, outcome);
  }

  std::optional<double> render(AudioSong& song, SongFile& file, const std::atomic<bool>&,
                               AudioOutcome* outcome) override {
    adlib::VgmSongSettings vgm;
    vgm.longest_tick = static_cast<uint64_t>(settings_.max_length_seconds) * xmidi::kTicksPerSecond;
    vgm.fade_ticks = static_cast<uint64_t>(settings_.fade_seconds) * xmidi::kTicksPerSecond;
    // What a VGM player shows: the song and its source as the audio files' tags name them.
    vgm.tags = adlib::vgm_tags(song.tags.title, song.tags.album, song.tags.comment, settings_.chip,
                               "sngcut " SNGCUT_VERSION);
    VgmFileOutput output(file);
    const adlib::VgmSong written = adlib::write_vgm_song(
        song.form_data.data(), song.form_data.size(), *settings_.bank, settings_.chip, vgm, output);
    outcome->missing_timbres = written.play.missing;
    outcome->used_timbres = written.play.used;
    outcome->lists_timbres = written.play.has_timbre_list;
    if (!written.play.playable) {
      outcome->unplayable = true;
      return std::nullopt;
    }
    if (!written.written) {
      outcome->failure = file.write_failure();
      return std::nullopt;
    }
    outcome->cut = written.cut;
    outcome->vgm_full = written.full;
    return static_cast<double>(written.samples) / adlib::kVgmSampleRate;
  }

 private:
  AudioSettings settings_;
};

}  // namespace

std::unique_ptr<Renderer> make_vgm_renderer(const AudioSettings& settings) {
  return std::make_unique<VgmRenderer>(settings);
}

}  // namespace sngcut
