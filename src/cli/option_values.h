// What each option that takes a value makes of it: the checks, the ranges and their messages.
#pragma once

#include <string>

#include "audio/audio_format.h"
#include "cli/options.h"

namespace sngcut {

// The values of --audio (the audio formats' table's names), --synth and --opl, as the
// completion offers them.
inline constexpr const char* kAudioFormatChoices = kAudioFormatNames.text;
extern const char kSynthChoices[];
extern const char kOplChoices[];

// Each sets its option from `value` and returns what is wrong with it ("" where nothing is),
// naming the option as it was given (`shown`: "-T", "--threads").
std::string set_minimum(Options& options, const std::string& value, const std::string& shown);
std::string set_threads(Options& options, const std::string& value, const std::string& shown);
std::string set_loops(Options& options, const std::string& value, const std::string& shown);
std::string set_audio(Options& options, const std::string& value, const std::string& shown);
std::string set_fade(Options& options, const std::string& value, const std::string& shown);
std::string set_playlist(Options& options, const std::string& value, const std::string& shown);
std::string set_intro_loop(Options& options, const std::string& value, const std::string& shown);
std::string set_quality(Options& options, const std::string& value, const std::string& shown);
std::string set_synth(Options& options, const std::string& value, const std::string& shown);
std::string set_bank(Options& options, const std::string& value, const std::string& shown);
std::string set_opl(Options& options, const std::string& value, const std::string& shown);
std::string set_max_length(Options& options, const std::string& value, const std::string& shown);
std::string set_songs(Options& options, const std::string& value, const std::string& shown);
// --formats: a comma-separated list of xmi, mid, mus, hmp, hmi, or all.
std::string set_formats(Options& options, const std::string& value, const std::string& shown);

}  // namespace sngcut
