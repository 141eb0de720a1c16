// The SoundFont chosen, the workers counted and started.
#include "audio/audio_start.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/soundfont_path.h"

namespace sngcut {

namespace {

// As -T chooses for a scan: one worker for each CPU, up to a few.
constexpr int32_t kMaxChosenWorkers = 8;

int32_t audio_workers(int32_t threads) {
  if (threads > 0) return threads;
  const int32_t cpus = static_cast<int32_t>(std::thread::hardware_concurrency());
  return std::clamp(cpus, 1, kMaxChosenWorkers);
}

}  // namespace

std::unique_ptr<AudioWriter> start_audio(Disk& disk, const Options& options, FILE* err,
                                         bool* failed) {
  *failed = false;
  if (!options.audio) return nullptr;
  AudioSettings settings;
  settings.format = *options.audio;
  settings.soundfont =
      choose_soundfont(options.soundfont, std::getenv("SNGCUT_SOUNDFONT"),
                       [&](const std::string& path) { return disk.size_of(path) >= 0; });
  settings.fade_seconds = options.fade_seconds;
  settings.threads = audio_workers(options.threads);
  std::string problem;
  std::unique_ptr<AudioWriter> writer = AudioWriter::start(disk, settings, &problem);
  if (!writer) {
    std::fprintf(err, "sngcut: %s\n", problem.c_str());
    *failed = true;
  }
  return writer;
}

}  // namespace sngcut
