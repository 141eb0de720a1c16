// The renderer a run's target takes, the checks before any is made, and the song file each song
// is rendered into: made, handed to the renderer, and named once it is whole.
#include "audio/renderer.h"

#include "adlib/opl_song.h"
#include "audio/audio_libraries.h"
#include "audio/sound_renderers.h"
#include "audio/vgm_renderer.h"

namespace sngcut {

bool Renderer::plays_nothing(const AudioSong&, AudioOutcome*) {
  return false;
}

bool plays_on_silent_channels(const AudioSong& song, AudioOutcome* outcome) {
  outcome->silent_channels =
      adlib::channels_left_silent(song.form_data.data(), song.form_data.size());
  return !outcome->silent_channels.empty();
}

std::string renderer_problem(Disk& disk, const AudioSettings& settings) {
  // A VGM file needs neither library, the AdLib no SoundFont.
  if (settings.target == RenderTarget::kVgm) return "";
  std::string problem;
  if (!load_audio_libraries(&problem)) return problem;
  problem = unwritable_format(settings.format);
  if (!problem.empty() || settings.target == RenderTarget::kAdlib) return problem;
  const std::string unloadable = soundfont_problem(disk, settings.soundfont.path);
  if (unloadable.empty()) return "";
  return soundfont_named(settings.soundfont) + ": " + unloadable;
}

std::unique_ptr<Renderer> load_renderer(const AudioSettings& settings, std::string* problem) {
  switch (settings.target) {
    case RenderTarget::kSoundFont:
      return load_soundfont_renderer(settings, problem);
    case RenderTarget::kAdlib:
      return load_adlib_renderer(settings, problem);
    case RenderTarget::kVgm:
      return make_vgm_renderer(settings);
  }
  return nullptr;
}

AudioOutcome render_song(Renderer& renderer, AudioSong& song, DiskWriter& disk, bool keep_existing,
                         const std::atomic<bool>& cancel) {
  AudioOutcome outcome;
  if (renderer.plays_nothing(song, &outcome)) return outcome;
  SongFile file(disk);
  file.keep_existing(keep_existing);
  if ((outcome.failure = file.create(song.name, *song.sources, song.source))) return outcome;
  // Put there since the run looked: kept, and not rendered.
  if ((outcome.kept = file.kept())) return outcome;
  const std::optional<double> seconds = renderer.render(song, file, cancel, &outcome);
  if (!seconds) return outcome;
  if ((outcome.failure = file.commit())) return outcome;
  if ((outcome.kept = file.kept())) return outcome;
  outcome.file = song.name;
  outcome.seconds = *seconds;
  return outcome;
}

}  // namespace sngcut
