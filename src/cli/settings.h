// The one reading of the options by what comes after the parser: the settings of the scanners,
// of the audio workers and of the archive plan, each in its own struct, so that nothing below
// the command line knows Options.
#pragma once

#include "audio/audio_writer.h"
#include "cli/archive_plan.h"
#include "cli/options.h"
#include "find/scan_choice.h"
#include "platform/disk.h"

namespace sngcut {

// What the scanners look for and how they read: the minimum, --all and -T as the library
// reads them, with the options' tuning and, where it names none, the CPUs this process may use.
ScanSettings scan_settings_for(const Options& options);

// How --audio renders: its format and fade, a worker for each of -T's threads (or of the CPUs,
// up to a few), and the SoundFont: --soundfont, else `environment_soundfont` (SNGCUT_SOUNDFONT,
// null where unset), else the first of Debian's that is on `disk`.
AudioSettings audio_settings_for(const Options& options, const char* environment_soundfont,
                                 Disk& disk);

// What tells archives and compressed streams apart and where their songs go.
ArchivePlanSettings archive_settings_for(const Options& options);

}  // namespace sngcut
