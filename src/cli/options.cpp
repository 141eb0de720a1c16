// Reads the command line: options, the source and the minimum.
#include "cli/options.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace sngcut {

const char kUsage[] = "Usage: sngcut <sourcefile> [minsize]\n";

const char kHelp[] =
    "Usage: sngcut [OPTION]... SOURCE...\n"
    "  or:  sngcut [OPTION]... SOURCE MINSIZE\n"
    "Finds the XMIDI songs embedded in each SOURCE and writes each whose FORM length\n"
    "is over MINSIZE bytes (default 0; the report line's length is 2 more) as a\n"
    "stand-alone .xmi file, NAME000.xmi, NAME001.xmi, ..., where NAME is up to five\n"
    "characters of the source's name. One report line per song on standard output.\n"
    "\n"
    "  -o, --output-dir=DIR  write the song files into DIR (made if missing) instead\n"
    "                        of the source's folder, every source's songs straight\n"
    "                        into DIR\n"
    "  -s, --min-size=N      write only songs whose FORM length is over N bytes;\n"
    "                        every operand is then a source\n"
    "  -r, --recursive       a folder stands for every regular file below it, by\n"
    "                        name, symbolic links not followed (with -o, songs go\n"
    "                        into DIR/PATH-BELOW-IT/); a folder needs -o unless\n"
    "                        listing, a file's songs go beside it as without -r\n"
    "  -n, --list            report the songs, write no file\n"
    "  -q, --quiet           no report lines, source names or summary (--json's\n"
    "                        lines stay); warnings and errors still go to\n"
    "                        standard error\n"
    "  -m, --midi            also convert each song to a Standard MIDI File,\n"
    "                        NAMEnnn.mid\n"
    "      --gm              with -m, map the MT-32 instruments to General MIDI\n"
    "                        ones, as WildMIDI's converter does\n"
    "      --gs              with -m, map them to Roland GS ones, as WildMIDI does\n"
    "      --loops=N         with -m, play the FOR/NEXT loops out: each as often as\n"
    "                        it says, an endless one N times (1 to 127)\n"
    "      --audio=FORMAT    also render each song to NAMEnnn.FORMAT (wav, flac,\n"
    "                        ogg, opus, mp3) through a General MIDI SoundFont\n"
    "      --soundfont=FILE  the SoundFont for --audio (default: $SNGCUT_SOUNDFONT,\n"
    "                        then /usr/share/sounds/sf2/default-GM.sf2)\n"
    "      --fade=SECONDS    with --audio, fade an endless song's last seconds out\n"
    "                        (0 to 30, default 10; 0: no fade)\n"
    "  -a, --all             also find the songs with no TIMB chunk first (FORM\n"
    "                        XMID, then EVNT or RBRN), numbered in turn with the\n"
    "                        others\n"
    "      --raw             search archives and compressed files as the bytes they\n"
    "                        are, not their members\n"
    "  -j, --json            one JSON object a line for each song, with its\n"
    "                        details, in place of the report line\n"
    "  -v, --verbose         under each report line, the song's duration, notes,\n"
    "                        channels, chunks and loops\n"
    "  -T, --threads=N       read a file of 64 MiB or more with N threads, 1 to 64;\n"
    "                        0 (the default) takes one for each CPU, up to 8;\n"
    "                        --audio renders songs on N threads too\n"
    "      --progress        show the progress line on standard error, whatever it\n"
    "                        is\n"
    "      --no-progress     never show the progress line\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Options may come before or after the sources; -- ends them. A source of - is\n"
    "standard input, whose songs are named stdin000.xmi, ...\n"
    "\n"
    "Exit status:\n"
    "  0      every source was searched and its songs written\n"
    "  1      an error: a bad option, a source that can't be read, a song file that\n"
    "         can't be written, standard output gone\n"
    "  128+N  signal N (SIGINT, SIGTERM, SIGHUP) ended the run; 141 (SIGPIPE) when\n"
    "         the reader of a list, the help or the version went away\n";

const char kVersion[] = "sngcut " SNGCUT_VERSION
                        "\n"
                        "archives: " SNGCUT_ARCHIVES_BUILT
                        "\n"
                        "Copyright (c) 2026 The sngcut developers\n"
                        "License MIT: <https://opensource.org/licenses/MIT>.\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One option: its letter (0 for none), its long name, and what it does to the options with its
// argument, if it takes one (`argument` names what the argument is, for the error message;
// `accepts`, where given, says whether a value is one).
struct OptionRule {
  char letter;
  const char* name;
  const char* argument;  // null: takes none
  // False when the argument is not one the option takes.
  bool (*apply)(Options& options, const std::string& value);
  // What a bad argument is called in the message, with the values taken, where it is not
  // the plain "invalid argument" ("invalid thread count '65' (0 to 64)").
  const char* invalid_as = nullptr;
  const char* accepted = nullptr;
};

// Reads -s's value, which must be a whole number a minimum can hold; false if it isn't.
bool set_minimum(Options& options, const std::string& value) {
  if (!is_whole_number(value)) return false;
  const size_t digits = value.find_first_of("0123456789");
  // Leading zeros don't count towards what fits: 10 digits are the most 2^31 takes.
  const size_t first = std::min(value.find_first_not_of('0', digits), value.size() - 1);
  if (value.size() - first > 10) return false;
  const int64_t magnitude = std::stoll(value.substr(first));
  const int64_t number = value[0] == '-' ? -magnitude : magnitude;
  if (number < INT32_MIN || number > INT32_MAX) return false;
  options.minimum = static_cast<int32_t>(number);
  options.minimum_given = true;
  return true;
}

// A count of threads: a whole number from 0 to kMaxThreads, in plain digits.
bool set_threads(Options& options, const std::string& value) {
  if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != value.npos) {
    return false;
  }
  options.threads = std::stoi(value);
  return options.threads <= kMaxThreads;
}
static_assert(kMaxThreads == 64, "-T's message gives the range as 0 to 64");

// --gm and --gs: false where the other came before.
bool set_instruments(Options& options, Mt32Conversion instruments) {
  std::optional<Mt32Conversion>& set = options.midi_conversion.instruments;
  if (set && *set != instruments) return false;
  set = instruments;
  return true;
}

// Reads --loops's value: how many times an endless loop plays, 1 to 127 like a loop's own count.
bool set_loops(Options& options, const std::string& value) {
  if (value.empty() || value.find_first_not_of("0123456789") != value.npos) return false;
  int loops = 0;
  for (const char digit : value) {
    loops = loops * 10 + (digit - '0');
    if (loops > 127) return false;
  }
  if (loops == 0) return false;
  options.midi_conversion.loops = static_cast<uint8_t>(loops);
  return true;
}

// --audio's format, by its name.
bool set_audio(Options& options, const std::string& value) {
  options.audio = audio_format_named(value);
  return options.audio.has_value();
}

// --fade's seconds, 0 (none) to kMaxFadeSeconds.
bool set_fade(Options& options, const std::string& value) {
  if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != value.npos) {
    return false;
  }
  options.fade_seconds = std::stoi(value);
  options.audio_setting = "--fade";
  return options.fade_seconds <= kMaxFadeSeconds;
}

const OptionRule kOptionRules[] = {
    {'o', "output-dir", "a folder",
     [](Options& o, const std::string& value) {
       o.output_folder = value;
       return true;
     }},
    {'s', "min-size", "a number", set_minimum, "minimum size"},
    {'r', "recursive", nullptr, [](Options& o, const std::string&) { return o.recursive = true; }},
    {'n', "list", nullptr, [](Options& o, const std::string&) { return o.list = true; }},
    {'q', "quiet", nullptr, [](Options& o, const std::string&) { return o.quiet = true; }},
    {'m', "midi", nullptr, [](Options& o, const std::string&) { return o.midi = true; }},
    {0, "gm", nullptr,
     [](Options& o, const std::string&) {
       return set_instruments(o, Mt32Conversion::to_general_midi);
     }},
    {0, "gs", nullptr,
     [](Options& o, const std::string&) {
       return set_instruments(o, Mt32Conversion::to_roland_gs);
     }},
    {0, "loops", "a number", set_loops},
    {0, "audio", "a format", set_audio},
    {0, "soundfont", "a file",
     [](Options& o, const std::string& value) {
       o.soundfont = value;
       o.audio_setting = "--soundfont";
       return true;
     }},
    {0, "fade", "a number of seconds", set_fade},
    {'a', "all", nullptr, [](Options& o, const std::string&) { return o.all = true; }},
    {0, "raw", nullptr, [](Options& o, const std::string&) { return o.raw = true; }},
    {'j', "json", nullptr, [](Options& o, const std::string&) { return o.json = true; }},
    {'v', "verbose", nullptr, [](Options& o, const std::string&) { return o.verbose = true; }},
    {'T', "threads", "a number of threads", set_threads, "thread count", "0 to 64"},
    {0, "progress", nullptr,
     [](Options& o, const std::string&) {
       o.progress = ProgressMode::kAlways;
       return true;
     }},
    {0, "no-progress", nullptr,
     [](Options& o, const std::string&) {
       o.progress = ProgressMode::kNever;
       return true;
     }},
    {'h', "help", nullptr, [](Options& o, const std::string&) { return o.help = true; }},
    {'V', "version", nullptr, [](Options& o, const std::string&) { return o.version = true; }},
};

const OptionRule* by_letter(char letter) {
  for (const OptionRule& rule : kOptionRules) {
    if (rule.letter == letter) return &rule;
  }
  return nullptr;
}

// The long option `name` names, in full or by a prefix no other shares; `problem` says why
// there is none, as getopt_long says it (`arg` being the argument as given).
const OptionRule* by_name(std::string_view name, std::string_view arg, std::string* problem) {
  std::vector<const OptionRule*> candidates;
  for (const OptionRule& rule : kOptionRules) {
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

std::string invalid(const OptionRule& rule, const std::string& shown, const std::string& value) {
  if (rule.invalid_as == nullptr) return "invalid argument '" + value + "' for '" + shown + "'";
  std::string problem = "invalid " + std::string(rule.invalid_as) + " '" + value + "'";
  if (rule.accepted != nullptr) problem += " (" + std::string(rule.accepted) + ")";
  return problem;
}

// --gm after --gs, or the other way round.
std::string instruments_clash(const OptionRule& rule) {
  const std::string other = rule.name == std::string_view("gm") ? "--gs" : "--gm";
  return "options '" + other + "' and '--" + rule.name + "' exclude each other";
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
    if (rule->argument == nullptr) {
      if (equals != std::string_view::npos)
        return "option '" + shown + "' doesn't allow an argument";
    } else if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (*i + 1 < argc) {
      value = argv[++*i];
    }
    if (rule->argument != nullptr && value.empty()) {
      return "option '" + shown + "' needs " + rule->argument;
    }
    if (rule->apply(*options, value)) return "";
    return rule->argument == nullptr ? instruments_clash(*rule) : invalid(*rule, shown, value);
  }
  for (size_t j = 1; j < arg.size(); ++j) {  // one or more letters: -nq, -oDIR, -o DIR
    const OptionRule* rule = by_letter(arg[j]);
    if (rule == nullptr) return "unknown option '-" + std::string(1, arg[j]) + "'";
    if (rule->argument == nullptr) {
      rule->apply(*options, "");
      continue;
    }
    std::string value(arg.substr(j + 1));
    if (value.empty() && *i + 1 < argc) value = argv[++*i];
    const std::string shown = "-" + std::string(1, rule->letter);
    if (value.empty()) return "option '" + shown + "' needs " + rule->argument;
    return rule->apply(*options, value) ? "" : invalid(*rule, shown, value);
  }
  return "";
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
