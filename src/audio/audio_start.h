// What --audio needs before a run begins: the settings from the options, the workers started.
#pragma once

#include <cstdio>
#include <memory>

#include "audio/audio_writer.h"
#include "cli/options.h"

namespace sngcut {

// The audio workers for the options, or null without --audio. Where the SoundFont can't be
// loaded (or the build renders no audio), prints why on `err` and sets `*failed`.
std::unique_ptr<AudioWriter> start_audio(Disk& disk, const Options& options, FILE* err,
                                         bool* failed);

}  // namespace sngcut
