// Reads the arguments, runs the search over the source and turns the outcome into a status.
#include "cli.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "output_name.h"
#include "progress.h"
#include "scanner.h"
#include "song_writer.h"
#include "xmidi_to_smf.h"

namespace {

constexpr char kUsage[] = "Usage: sngcut <sourcefile> [minsize]\n";

constexpr char kHelp[] =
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

// Songs are converted to MIDI in memory; one larger than this is no real song.
constexpr size_t kMaxMidiSongSize = size_t{64} << 20;

// The progress display is worth showing only where a run takes more than a moment.
constexpr int64_t kProgressMinimumSize = int64_t{64} << 20;

struct Options {
  bool help = false;
  bool version = false;
  bool list = false;
  bool quiet = false;
  bool midi = false;
  std::string output_folder;
  std::vector<std::string> operands;
};

// Fills `options` from the arguments: options first, then the operands. Returns what is wrong
// with them, or "" when nothing is.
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
  return "";
}

enum class Outcome {
  kDone,
  kCantOpenSource,
  kReadFailed,
  kCreateFailed,
  kWriteFailed,
  kWouldOverwriteSource,
};

const char* message_for(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return "";
    case Outcome::kCantOpenSource:
      return "Couldn't open input file!\n";
    case Outcome::kReadFailed:
      return "Error reading input file!\n";
    case Outcome::kCreateFailed:
      return "Error creating output file!";  // no line end, as the tool has always printed it
    case Outcome::kWriteFailed:
      return "Error writing output file!\n";
    case Outcome::kWouldOverwriteSource:
      return "Output file would overwrite input file!\n";
  }
  return "";
}

Outcome outcome_of(WriteResult result) {
  switch (result) {
    case WriteResult::kWritten:
    case WriteResult::kCutShort:
      return Outcome::kDone;
    case WriteResult::kIsSource:
      return Outcome::kWouldOverwriteSource;
    case WriteResult::kCreateFailed:
      return Outcome::kCreateFailed;
    case WriteResult::kWriteFailed:
      return Outcome::kWriteFailed;
    case WriteResult::kReadFailed:
      return Outcome::kReadFailed;
  }
  return Outcome::kDone;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_terminal(FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

// Keeps the progress display up to date while the scanner reads.
class ProgressWatcher : public ReadObserver {
 public:
  ProgressWatcher(FILE* terminal, int64_t total) : display_(terminal, total) {}
  void read_up_to(int64_t offset) override { display_.update(offset, songs_); }
  void count_song() { ++songs_; }
  void erase() { display_.erase(); }

 private:
  ProgressDisplay display_;
  uint64_t songs_ = 0;
};

// Discards a song's bytes; reading them through tells whether the song is whole.
class NullSink : public ByteSink {
 public:
  bool take(const uint8_t*, size_t) override { return true; }
};

// Keeps a song's bytes for its conversion to MIDI, up to a size no real song reaches.
class SongBytes : public ByteSink {
 public:
  bool take(const uint8_t* data, size_t size) override {
    too_large_ = too_large_ || bytes_.size() + size > kMaxMidiSongSize;
    if (!too_large_) bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  // The song's MIDI file, if it holds a playable sequence. The bytes kept begin with the low
  // half of the FORM length; the FORM chunk's data follows.
  std::optional<std::vector<uint8_t>> to_midi() const {
    if (too_large_ || bytes_.size() < 2) return std::nullopt;
    return xmidi_to_smf(bytes_.data() + 2, bytes_.size() - 2);
  }

 private:
  std::vector<uint8_t> bytes_;
  bool too_large_ = false;
};

struct Run {
  Disk& disk;
  const Options& options;
  NameRule names;
  FileHandle source;
  FileIdentity source_identity;
  int32_t minimum;
  FILE* out;
  FILE* err;
  ProgressWatcher* progress;  // null when not shown
};

// A warning about the song at `position`, on a line of its own.
void warn(const Run& run, long long position, const char* what) {
  if (run.progress != nullptr) run.progress->erase();
  std::fprintf(run.err, "Warning: song at position %lld %s\n", position, what);
}

// Writes the song, or only reads it through when listing; its bytes also go to `also`.
WriteResult handle_song(const Run& run, SongScanner& scanner, const Song& song, uint64_t number,
                        ByteSink* also) {
  if (run.options.list) {
    NullSink sink;
    return result_of(scanner.copy(song, sink));
  }
  return write_song(run.disk, scanner, song, output_name(run.names, number), run.source_identity,
                    also);
}

// Writes NAMEnnn.mid beside the song's file; a song that isn't one gets a warning instead.
Outcome write_midi(const Run& run, const SongBytes& song, long long position, uint64_t number) {
  const std::optional<std::vector<uint8_t>> midi = song.to_midi();
  if (!midi) {
    warn(run, position, "has no playable XMIDI sequence, no MIDI written");
    return Outcome::kDone;
  }
  return outcome_of(
      write_file(run.disk, *midi, output_name(run.names, number, ".mid"), run.source_identity));
}

// The passes over the source: every song longer than the minimum is reported and written.
Outcome extract_songs(const Run& run) {
  SongScanner scanner(run.disk, run.source, run.minimum);
  scanner.set_observer(run.progress);
  for (uint64_t songs = 0;; ++songs) {
    Song song;
    switch (scanner.next(&song)) {
      case ScanResult::kFound:
        break;
      case ScanResult::kEnd:
        return Outcome::kDone;
      case ScanResult::kReadError:
        return Outcome::kReadFailed;
    }
    const long long position = song.first_copied();
    if (run.progress != nullptr) {
      run.progress->count_song();
      run.progress->erase();
    }
    if (!run.options.quiet) {
      std::fprintf(run.out, "Found xmi-song at position: %lld, length: %lld Bytes\n", position,
                   static_cast<long long>(song.copied_size()));
      // Out before the song is written, so that it stays even if a signal ends the run then.
      std::fflush(run.out);
    }
    const bool midi = run.options.midi && !run.options.list;
    SongBytes song_bytes;
    const WriteResult result = handle_song(run, scanner, song, songs, midi ? &song_bytes : nullptr);
    if (result == WriteResult::kCutShort)
      warn(run, position, "runs past the end of the input file!");
    Outcome outcome = outcome_of(result);
    if (outcome == Outcome::kDone && midi) outcome = write_midi(run, song_bytes, position, songs);
    if (outcome != Outcome::kDone) return outcome;
  }
}

// Opens the source and runs over it; the outcome, for the one message at the top.
Outcome run_on_source(Disk& disk, const Options& options, FILE* out, FILE* err) {
  const std::string& source_path = options.operands[0];
  Run run{disk, options, NameRule{source_path, options.output_folder}, 0, {}, 0, out, err, nullptr};
  int64_t size;
  if (!disk.open_source(source_path, &run.source, &run.source_identity, &size)) {
    return Outcome::kCantOpenSource;
  }
  // Only exactly two operands give a minimum; further ones leave it at 0.
  if (options.operands.size() == 2) run.minimum = parse_minimum(options.operands[1].c_str());

  Outcome outcome = Outcome::kDone;
  if (!options.list && !options.output_folder.empty() &&
      !disk.create_folders(options.output_folder)) {
    outcome = Outcome::kCreateFailed;
  }
  std::optional<ProgressWatcher> progress;
  if (size > kProgressMinimumSize && is_terminal(err)) {
    progress.emplace(err, size);
    run.progress = &*progress;
  }
  if (outcome == Outcome::kDone) outcome = extract_songs(run);
  if (progress) progress->erase();
  disk.close(run.source);
  return outcome;
}

}  // namespace

int32_t parse_minimum(const char* text) {
  while (is_space(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  uint32_t value = 0;  // unsigned, so that what overflows wraps around instead
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + uint32_t(*text - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int run_sngcut(int argc, const char* const* argv, Disk& disk, FILE* out, FILE* err) {
  Options options;
  const std::string problem = parse_options(argc, argv, &options);
  if (!problem.empty()) {
    std::fprintf(err, "sngcut: %s\nTry 'sngcut --help'.\n", problem.c_str());
    return 1;
  }
  if (options.help) {
    std::fputs(kHelp, out);
  } else if (options.version) {
    std::fputs("sngcut " SNGCUT_VERSION "\n", out);
  } else if (options.operands.empty()) {
    std::fputs(kUsage, err);
    return 1;
  } else {
    const Outcome outcome = run_on_source(disk, options, out, err);
    if (outcome != Outcome::kDone) {
      std::fputs(message_for(outcome), err);
      return 1;
    }
  }
  // Lines that never reached their reader are a failure, not a success.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fputs("Error writing standard output!\n", err);
    return 1;
  }
  return 0;
}
