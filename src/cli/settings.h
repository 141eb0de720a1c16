// The one reading of the options by what comes after the parser: what the command line asks
// for, and the settings of each part of the run (the plan of the sources, the archive plan, the
// scanners, the songs, the audio workers), each in its own struct, so that nothing below the
// command line knows Options.
#pragma once

#include <optional>
#include <string>

#include "audio/audio_writer.h"
#include "cli/archive_plan.h"
#include "cli/options.h"
#include "cli/run.h"
#include "cli/source_plan.h"
#include "find/scan_choice.h"
#include "platform/disk.h"

namespace sngcut {

// What the command line asks for.
enum class Task {
  kHelp,
  kVersion,
  kUsage,  // no source: the usage is said, and the status is 1
  kRun,
};

struct Settings {
  Task task = Task::kRun;
  std::string note;  // on options taken that do nothing together; "" where there is none
  SourcePlanSettings plan;
  ArchivePlanSettings archives;
  RunSettings run;
  bool writes_songs = false;   // a run that writes song files, which go on past its output
  bool renders_audio = false;  // --audio: the audio workers are started before the run
};

// Every setting but the audio workers', which read files.
Settings settings_for(const Options& options);

// What the scanners look for and how they read: the minimum, --all and -T as the library
// reads them, with the options' tuning and, where it names none, the CPUs this process may use.
ScanSettings scan_settings_for(const Options& options);

// How --audio renders: its format and fade, a worker for each of -T's threads (or of the CPUs,
// up to a few), and the SoundFont: --soundfont, else `environment_soundfont` (SNGCUT_SOUNDFONT,
// null where unset), else the first of Debian's that is on `disk`. On the AdLib, the game's
// bank read from `disk` and the chip: --opl's, else the one the bank suits. None, with
// `*problem` ("FILE: reason"), where the bank can't be read.
std::optional<AudioSettings> audio_settings_for(const Options& options,
                                                const char* environment_soundfont, Disk& disk,
                                                std::string* problem);

// What tells archives and compressed streams apart and where their songs go.
ArchivePlanSettings archive_settings_for(const Options& options);

}  // namespace sngcut
