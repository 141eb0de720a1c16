// The options read into the settings of each part of the run.
#include "cli/settings.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>

#include "adlib/opl_song.h"
#include "cli/timbre_bank_file.h"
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

// Whether the bank's file is named as an OPL3 bank is: NAME.OPL, in any case.
bool named_opl(const std::string& path) {
  if (path.size() < 4) return false;
  std::string suffix = path.substr(path.size() - 4);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".opl";
}

Task task_of(const Options& options) {
  if (options.help) return Task::kHelp;
  if (options.version) return Task::kVersion;
  return options.sources.empty() ? Task::kUsage : Task::kRun;
}

SourcePlanSettings plan_settings_for(const Options& options) {
  return {options.sources, options.recursive, options.list, options.output_folder,
          options.keep_apart};
}

SongSettings song_settings_for(const Options& options) {
  SongSettings settings;
  settings.list = options.list;
  settings.json = options.json;
  settings.verbose = options.verbose;
  settings.tells_format = options.formats != kXmiOnly;
  settings.songs = options.songs;
  settings.keep_existing = options.no_clobber;
  settings.midi = options.midi;
  settings.midi_conversion = options.midi_conversion;
  if (options.audio) settings.audio_format = *options.audio;
  settings.intro_loop = options.intro_loop;
  settings.fade_seconds = options.fade_seconds;
  settings.playlist = options.playlist;
  settings.output_folder_given = !options.output_folder.empty();
  settings.keep_apart = options.keep_apart;
  return settings;
}

}  // namespace

Settings settings_for(const Options& options) {
  Settings settings;
  settings.task = task_of(options);
  settings.note = option_note(options);
  settings.plan = plan_settings_for(options);
  settings.archives = archive_settings_for(options);
  settings.run.scan = scan_settings_for(options);
  settings.run.songs = song_settings_for(options);
  settings.run.quiet = options.quiet;
  settings.run.json = options.json;
  settings.run.progress = options.progress;
  settings.writes_songs = settings.task == Task::kRun && !options.list;
  settings.renders_audio = options.audio.has_value();
  return settings;
}

ScanSettings scan_settings_for(const Options& options) {
  ScanSettings settings = scan_settings_for(options.minimum, options.all, options.threads);
  settings.markers = marker_set_for(options.all, options.formats);
  settings.tuning = options.tuning;
  // The CPUs this process may use (its affinity), where the tuning names none.
  if (settings.tuning.usable_cpus <= 0) settings.tuning.usable_cpus = platform::usable_cpus();
  return settings;
}

std::optional<AudioSettings> audio_settings_for(const Options& options,
                                                const char* environment_soundfont, Disk& disk,
                                                std::string* problem) {
  AudioSettings settings;
  if (options.audio) settings.format = *options.audio;
  settings.soundfont = choose_soundfont(
      options.soundfont, environment_soundfont,
      [&](const std::string& path) { return disk.look(path, Links::kFollow).size >= 0; });
  // The parser has refused the pairs that exclude each other.
  settings.target =
      render_target_for(settings.format, options.synth).value_or(RenderTarget::kSoundFont);
  if (plays_on_adlib(settings.target)) {
    settings.bank = read_timbre_bank(disk, options.bank, problem);
    if (settings.bank == nullptr) return std::nullopt;
    settings.chip = options.opl == 0 ? adlib::default_chip(*settings.bank, named_opl(options.bank))
                    : options.opl == 3 ? adlib::Chip::kOpl3
                                       : adlib::Chip::kOpl2;
  }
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
