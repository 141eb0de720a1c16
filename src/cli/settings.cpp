// The options read into the settings of the scanners, the audio workers and the archive plan.
#include "cli/settings.h"

#include <algorithm>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace sngcut {

namespace {

// As -T chooses for a scan: one audio worker for each CPU, up to a few, each holding a
// SoundFont of some 30 MB.
constexpr int32_t kMaxChosenAudioWorkers = 8;

int32_t audio_workers(int32_t threads) {
  if (threads > 0) return threads;
  const int32_t cpus = static_cast<int32_t>(std::thread::hardware_concurrency());
  return std::clamp(cpus, 1, kMaxChosenAudioWorkers);
}

}  // namespace

ScanSettings scan_settings_for(const Options& options) {
  ScanSettings settings = scan_settings_for(options.minimum, options.all, options.threads);
  settings.markers = marker_set_for(options.all, options.formats);
  settings.tuning = options.tuning;
  // The CPUs this process may use (its affinity), where the tuning names none.
  if (settings.tuning.usable_cpus <= 0) settings.tuning.usable_cpus = platform::usable_cpus();
  return settings;
}

AudioSettings audio_settings_for(const Options& options, const char* environment_soundfont,
                                 Disk& disk) {
  AudioSettings settings;
  if (options.audio) settings.format = *options.audio;
  settings.soundfont = choose_soundfont(
      options.soundfont, environment_soundfont,
      [&](const std::string& path) { return disk.look(path, Links::kFollow).size >= 0; });
  // The parser has refused the pairs that exclude each other.
  settings.target =
      render_target_for(settings.format, options.synth).value_or(RenderTarget::kSoundFont);
  if (options.opl != 0) settings.chip = options.opl == 3 ? adlib::Chip::kOpl3 : adlib::Chip::kOpl2;
  settings.fade_seconds = options.fade_seconds;
  settings.quality = options.audio_quality;
  settings.max_length_seconds = options.max_length_seconds;
  settings.threads = audio_workers(options.threads);
  settings.keep_existing = options.no_clobber;
  return settings;
}

ArchivePlanSettings archive_settings_for(const Options& options) {
  return {options.raw, options.list, options.output_folder};
}

}  // namespace sngcut
