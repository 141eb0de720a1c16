// Reads the command line: options, the source and the minimum.
#include "cli/options.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "audio/audio_format.h"
#include "cli/option_rules.h"

namespace sngcut {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const OptionRule* by_letter(char letter) {
  for (const OptionRule& rule : option_rules()) {
    if (rule.letter == letter) return &rule;
  }
  return nullptr;
}

// The long option `name` names, in full or by a prefix no other shares; `problem` says why
// there is none, as getopt_long says it (`arg` being the argument as given).
const OptionRule* by_name(std::string_view name, std::string_view arg, std::string* problem) {
  std::vector<const OptionRule*> candidates;
  for (const OptionRule& rule : option_rules()) {
    const std::string_view full = rule.name;
    if (full == name) return &rule;
    if (full.substr(0, name.size()) == name) candidates.push_back(&rule);
  }
  if (candidates.size() == 1) return candidates[0];
  if (candidates.empty()) {
    *problem = "unknown option '" + std::string(arg) + "'";
    return nullptr;
  }
  std::sort(candidates.begin(), candidates.end(), [](const OptionRule* a, const OptionRule* b) {
    return std::strcmp(a->name, b->name) < 0;
  });
  *problem = "option '" + std::string(arg) + "' is ambiguous; possibilities:";
  for (const OptionRule* candidate : candidates)
    *problem += " '--" + std::string(candidate->name) + "'";
  return nullptr;
}

// The MIDI conversion's options without --midi, which would do nothing: "" where there are none.
std::string midi_setting_without_midi(const Options& options) {
  if (options.midi) return "";
  const MidiConversion& conversion = options.midi_conversion;
  // --audio converts with General MIDI instruments, its endless loops played --loops times.
  if (conversion.instruments == Mt32Conversion::to_roland_gs) return "--gs";
  if (options.audio) return "";
  if (conversion.instruments) return "--gm";
  return conversion.loops != 0 ? "--loops" : "";
}

// Reads the option in argv[*i], and its argument, which may be the next one.
std::string parse_option(int argc, const char* const* argv, int* i, Options* options) {
  const std::string_view arg = argv[*i];
  if (arg[1] == '-') {
    const size_t equals = arg.find('=');
    const std::string_view name =
        arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
    std::string problem;
    const OptionRule* rule = by_name(name, arg, &problem);
    if (rule == nullptr) return problem;
    const std::string shown = std::string("--") + rule->name;
    std::string value;
    if (rule->value_name == nullptr) {
      if (equals != std::string_view::npos)
        return "option '" + shown + "' doesn't allow an argument";
    } else if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (*i + 1 < argc) {
      value = argv[++*i];
    }
    if (rule->value_name != nullptr && value.empty()) {
      return "option '" + shown + "' needs " + rule->needs;
    }
    return rule->apply(*options, value, shown);
  }
  for (size_t j = 1; j < arg.size(); ++j) {  // one or more letters: -nq, -oDIR, -o DIR
    const OptionRule* rule = by_letter(arg[j]);
    if (rule == nullptr) return "unknown option '-" + std::string(1, arg[j]) + "'";
    const std::string shown = "-" + std::string(1, rule->letter);
    if (rule->value_name == nullptr) {
      const std::string problem = rule->apply(*options, "", shown);
      if (!problem.empty()) return problem;
      continue;
    }
    std::string value(arg.substr(j + 1));
    if (value.empty() && *i + 1 < argc) value = argv[++*i];
    if (value.empty()) return "option '" + shown + "' needs " + rule->needs;
    return rule->apply(*options, value, shown);
  }
  return "";
}

// The AdLib's settings that don't go together: "" where they do. What plays on the AdLib (its
// sound, or its writes in a VGM file) needs the game's bank.
std::string adlib_settings_problem(const Options& options) {
  // Without --audio (which the parser has asked --synth, --bank and --opl for), no format is
  // the chip's writes.
  const std::optional<RenderTarget> target =
      render_target_for(options.audio.value_or(AudioFormat::kWav), options.synth);
  if (!target) {
    return "options '--audio=vgm' and '--synth=soundfont' exclude each other: a VGM file holds "
           "the AdLib chip's writes";
  }
  const bool adlib = plays_on_adlib(*target);
  if (adlib && options.bank.empty()) {
    return std::string("option '") +
           (target == RenderTarget::kVgm ? "--audio=vgm" : "--synth=adlib") +
           "' needs --bank=FILE, the game's timbre bank (*.AD, *.OPL)";
  }
  if (!adlib && !options.bank.empty()) return "option '--bank' needs --synth=adlib";
  if (!adlib && options.opl != 0) return "option '--opl' needs --synth=adlib";
  return "";
}

// The formats whose files mark a loop, as a message lists them: "wav, flac, ogg and opus".
std::string formats_marking_loops() {
  std::vector<const char*> names;
  for (const AudioFormatInfo& format : kAudioFormats) {
    if (format.loop_mark != LoopMark::kNone) names.push_back(format.name);
  }
  std::string said;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) said += i + 1 == names.size() ? " and " : ", ";
    said += names[i];
  }
  return said;
}

// "-5": no option is a digit, so this is the classic command line's negative minimum.
bool is_negative_number(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' &&
         arg.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

}  // namespace

std::string parse_options(int argc, const char* const* argv, Options* options) {
  bool options_over = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_over || arg.size() < 2 || arg[0] != '-' || is_negative_number(arg)) {
      options->sources.push_back(argv[i]);
    } else if (arg == "--") {
      options_over = true;
    } else {
      const std::string problem = parse_option(argc, argv, &i, options);
      if (!problem.empty()) return problem;
    }
  }
  const std::string setting = midi_setting_without_midi(*options);
  if (!setting.empty()) return "option '" + setting + "' needs --midi";
  if (!options->audio_setting.empty() && !options->audio) {
    return "option '" + options->audio_setting + "' needs --audio";
  }
  const std::string adlib_problem = adlib_settings_problem(*options);
  if (!adlib_problem.empty()) return adlib_problem;
  if (options->intro_loop && options->audio &&
      audio_format_info(*options->audio).loop_mark == LoopMark::kNone) {
    return "option '--intro-loop' marks loops in " + formats_marking_loops() + " files, not " +
           audio_format_info(*options->audio).name;
  }
  // The classic command line: the source and its minimum, read as the tool always read it.
  if (!options->minimum_given && options->sources.size() == 2 &&
      is_whole_number(options->sources[1])) {
    options->minimum = parse_minimum(options->sources[1].c_str());
    options->sources.pop_back();
  }
  return "";
}

std::string option_note(const Options& options) {
  if (options.verbose && options.json) {
    return "-v adds nothing to --json, whose lines hold the details already";
  }
  return "";
}

bool wants_song(const Options& options, uint64_t number) {
  return options.songs.picks(number);
}

bool is_whole_number(const std::string& text) {
  const size_t digits = text.empty() || text[0] == '+' || text[0] == '-' ? 1 : 0;
  return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

int32_t parse_minimum(const char* text) {
  while (is_space(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  uint32_t value = 0;  // unsigned, so that what overflows wraps around instead
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + uint32_t(*text - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace sngcut
