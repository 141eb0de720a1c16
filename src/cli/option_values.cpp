// Reads the options' values, each checked against what it takes.
#include "cli/option_values.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "audio/audio_format.h"
#include "cli/song_list.h"

namespace sngcut {

// Turns the text of each option's value into a field of Options, answering with an empty string on
// success or with the message to show. Bounded numbers go through read_in_range, which takes no
// sign; the minimum may be negative and has its own checks. The setters that only matter with
// --audio also leave their option's name in audio_setting, which parse_options looks at once all
// arguments are read, so --audio may come before or after them.
const char kSynthChoices[] = "soundfont adlib";
// Words parted by single spaces, as as_choices splits them. set_synth and set_opl compare with
// literals of their own, so a new choice has to go in there too.
const char kOplChoices[] = "2 3";

namespace {

// A whole number from `low` to `high` in plain digits (leading zeros allowed, no sign).
bool read_in_range(const std::string& value, int32_t low, int32_t high, int32_t* number) {
  // Without the test for empty, no digits would read as 0 and pass wherever `low` is 0.
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
  int64_t read = 0;
  for (const char digit : value) {
    read = read * 10 + (digit - '0');
    // Tested at each digit, so `read` can't overflow however long the value is: with `high` 64,
    // "640" goes 6, 64, 640 and stops.
    if (read > high) return false;
  }
  // Only the complete number can be held against `low`: "01" passes through 0 on its way to 1.
  if (read < low) return false;
  *number = static_cast<int32_t>(read);
  return true;
}

std::string range_of(int32_t low, int32_t high) {
  return std::to_string(low) + " to " + std::to_string(high);
}

// getopt_long's words for a value an option doesn't take, and what it takes.
std::string invalid_argument(const std::string& value, const std::string& shown,
                             const std::string& accepted) {
  return "invalid argument '" + value + "' for '" + shown + "' (" + accepted + ")";
}

// A number option: `number` set from the value, or the message giving its range.
std::string set_number(const std::string& value, const std::string& shown, int32_t low,
                       int32_t high, int32_t* number) {
  if (read_in_range(value, low, high, number)) return "";
  return invalid_argument(value, shown, range_of(low, high));
}

// "wav flac mp3" as "wav, flac or mp3".
std::string as_choices(const std::string& names) {
  std::string said;
  for (size_t start = 0; start < names.size();) {
    const size_t end = std::min(names.find(' ', start), names.size());
    // For "wav flac mp3" the words start at 0, 4 and 9: the first gets no separator, the second a
    // comma, and the last, ending at the text's end, " or ".
    if (start > 0) said += end == names.size() ? " or " : ", ";
    said += names.substr(start, end - start);
    start = end + 1;
  }
  return said;
}

}  // namespace

std::string set_minimum(Options& options, const std::string& value, const std::string&) {
  const std::string problem =
      "invalid minimum size '" + value + "' (" + range_of(INT32_MIN, INT32_MAX) + ")";
  if (!is_whole_number(value)) return problem;
  // Past the sign, if any. In "-000" no other digit follows the zeros, so `first` falls back to
  // the last zero and 0 is read.
  const size_t digits = value.find_first_of("0123456789");
  // Leading zeros don't count towards what fits: 10 digits are the most 2^31 takes.
  const size_t first = std::min(value.find_first_not_of('0', digits), value.size() - 1);
  // Keeps std::stoll from throwing: ten digits always fit 64 bits, and the range test below
  // settles the rest.
  if (value.size() - first > 10) return problem;
  const int64_t magnitude = std::stoll(value.substr(first));
  // Negated in 64 bits, as the magnitude of -2147483648 doesn't fit an int32_t.
  const int64_t number = value[0] == '-' ? -magnitude : magnitude;
  if (number < INT32_MIN || number > INT32_MAX) return problem;
  options.minimum = static_cast<int32_t>(number);
  options.minimum_given = true;
  return "";
}

std::string set_threads(Options& options, const std::string& value, const std::string&) {
  if (read_in_range(value, 0, kMaxThreads, &options.threads)) return "";
  return "invalid thread count '" + value + "' (" + range_of(0, kMaxThreads) + ")";
}

// How many times an endless loop plays, 1 to 127 like a loop's own count.
std::string set_loops(Options& options, const std::string& value, const std::string& shown) {
  int32_t loops = 0;
  const std::string problem = set_number(value, shown, 1, kMaxLoops, &loops);
  // The range makes the cast lossless. As 0 is refused, midi_setting_without_midi can take any
  // other count as --loops given.
  if (problem.empty()) options.midi_conversion.loops = static_cast<uint8_t>(loops);
  return problem;
}

std::string set_audio(Options& options, const std::string& value, const std::string& shown) {
  // An unknown name also clears a format set earlier, but the message then ends the parse.
  options.audio = audio_format_named(value);
  return options.audio ? "" : invalid_argument(value, shown, as_choices(kAudioFormatChoices));
}

// The settings of --audio note that they were given: they need it.
std::string set_fade(Options& options, const std::string& value, const std::string& shown) {
  // Noted apart from the number, since --fade=10 leaves fade_seconds at its default.
  options.audio_setting = "--fade";
  return set_number(value, shown, 0, kMaxFadeSeconds, &options.fade_seconds);
}

std::string set_synth(Options& options, const std::string& value, const std::string& shown) {
  options.audio_setting = "--synth";
  if (value == "soundfont" || value == "adlib") {
    options.synth = value == "adlib" ? Synth::kAdlib : Synth::kSoundFont;
    return "";
  }
  return invalid_argument(value, shown, as_choices(kSynthChoices));
}

std::string set_bank(Options& options, const std::string& value, const std::string&) {
  options.audio_setting = "--bank";
  options.bank = value;
  return "";
}

std::string set_opl(Options& options, const std::string& value, const std::string& shown) {
  options.audio_setting = "--opl";
  if (value == "2" || value == "3") {
    // Gives 2 or 3, so 0 still means that --opl wasn't given, as adlib_settings_problem reads it.
    options.opl = value[0] - '0';
    return "";
  }
  return invalid_argument(value, shown, as_choices(kOplChoices));
}

std::string set_quality(Options& options, const std::string& value, const std::string& shown) {
  options.audio_setting = "--quality";
  return set_number(value, shown, 0, kMaxAudioQuality, &options.audio_quality);
}

std::string set_playlist(Options& options, const std::string&, const std::string&) {
  options.audio_setting = "--playlist";
  options.playlist = true;
  return "";
}

std::string set_intro_loop(Options& options, const std::string&, const std::string&) {
  options.audio_setting = "--intro-loop";
  options.intro_loop = true;
  return "";
}

std::string set_max_length(Options& options, const std::string& value, const std::string& shown) {
  options.audio_setting = "--max-length";
  return set_number(value, shown, 1, kMaxRenderSeconds, &options.max_length_seconds);
}

std::string set_formats(Options& options, const std::string& value, const std::string& shown) {
  // Starts empty, so "mid" alone drops the default xmi, and a bad name leaves options.formats as
  // it was.
  FormatSet formats = 0;
  // `<=` lets an empty last item be seen: "xmi," comes round with start 4 and is refused.
  for (size_t start = 0; start <= value.size();) {
    const size_t end = std::min(value.find(',', start), value.size());
    const std::string name = value.substr(start, end - start);
    bool known = name == "all";
    if (known) formats = kAllFormats;
    for (int format = 0; format < kSongFormatCount && !known; ++format) {
      known = name == format_name(static_cast<SongFormat>(format));
      if (known) formats |= format_bit(static_cast<SongFormat>(format));
    }
    if (!known) {
      return invalid_argument(value, shown, "a list of xmi, mid, mus, hmp, hmi or all");
    }
    start = end + 1;
  }
  options.formats = formats;
  return "";
}

std::string set_songs(Options& options, const std::string& value, const std::string&) {
  const std::string problem = parse_song_list(value, &options.songs);
  return problem.empty() ? "" : "invalid song list '" + value + "': " + problem;
}

}  // namespace sngcut
