// Reads the command line: options, the source and the minimum.
#include "options.h"

#include <string_view>

const char kUsage[] = "Usage: sngcut <sourcefile> [minsize]\n";

const char kHelp[] =
    "Usage: sngcut [OPTION]... <sourcefile> [minsize]\n"
    "Finds the XMIDI songs embedded in sourcefile and writes each one longer than minsize\n"
    "bytes (default 0) as a stand-alone .xmi file, NAME000.xmi, NAME001.xmi, ..., where NAME\n"
    "is up to five characters of the source's name. One report line per song on standard\n"
    "output.\n"
    "\n"
    "  -o, --output-dir=DIR  write the song files into DIR (made if missing) instead of\n"
    "                        the source's folder\n"
    "  -n, --list            report the songs, write no file\n"
    "  -q, --quiet           print no report lines\n"
    "  -m, --midi            also convert each song to a Standard MIDI File, NAMEnnn.mid\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Options come before the source; -- ends them.\n"
    "Exit status: 0 when the whole source was searched, 1 on an error.\n";

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string parse_options(int argc, const char* const* argv, Options* options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;  // the source: the options are over
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      const std::string_view name = arg.substr(0, equals);
      if (name == "--output-dir") {
        if (equals != std::string_view::npos) {
          options->output_folder = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
          options->output_folder = argv[++i];
        }
        if (options->output_folder.empty()) return "option '--output-dir' needs a folder";
        continue;
      }
      bool* flag = name == "--help"      ? &options->help
                   : name == "--version" ? &options->version
                   : name == "--list"    ? &options->list
                   : name == "--quiet"   ? &options->quiet
                   : name == "--midi"    ? &options->midi
                                         : nullptr;
      if (flag == nullptr || equals != std::string_view::npos) {
        return "unknown option '" + std::string(arg) + "'";
      }
      *flag = true;
      continue;
    }
    for (size_t j = 1; j < arg.size(); ++j) {  // one or more short options: -nq, -oDIR
      switch (arg[j]) {
        case 'h':
          options->help = true;
          break;
        case 'V':
          options->version = true;
          break;
        case 'n':
          options->list = true;
          break;
        case 'q':
          options->quiet = true;
          break;
        case 'm':
          options->midi = true;
          break;
        case 'o':
          if (j + 1 < arg.size()) {
            options->output_folder = arg.substr(j + 1);
          } else if (i + 1 < argc) {
            options->output_folder = argv[++i];
          }
          if (options->output_folder.empty()) return "option '-o' needs a folder";
          j = arg.size();
          break;
        default:
          return "unknown option '-" + std::string(1, arg[j]) + "'";
      }
    }
  }
  for (; i < argc; ++i) options->operands.push_back(argv[i]);
  // Only exactly two operands give a minimum; further ones leave it at 0.
  if (options->operands.size() == 2) options->minimum = parse_minimum(options->operands[1].c_str());
  return "";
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
