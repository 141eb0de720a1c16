// Reads the arguments, runs the search over the source and turns the outcome into a status.
#include "cli.h"

#include <string>

#include "output_name.h"
#include "scanner.h"
#include "song_writer.h"

namespace {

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

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Run {
  Disk& disk;
  const std::string& source_path;
  FileHandle source;
  FileIdentity source_identity;
  int32_t minimum;
  FILE* out;
  FILE* err;
};

// The passes over the source: every song longer than the minimum is reported and written.
Outcome extract_songs(const Run& run) {
  SongScanner scanner(run.disk, run.source, run.minimum);
  uint64_t songs_written = 0;
  for (;;) {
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
    std::fprintf(run.out, "Found xmi-song at position: %lld, length: %lld Bytes\n", position,
                 static_cast<long long>(song.copied_size()));
    const std::string name = output_name(run.source_path, songs_written);
    switch (write_song(run.disk, scanner, song, name, run.source_identity)) {
      case WriteResult::kWritten:
        break;
      case WriteResult::kCutShort:
        std::fprintf(run.err,
                     "Warning: song at position %lld runs past the end of the input file!\n",
                     position);
        break;
      case WriteResult::kIsSource:
        return Outcome::kWouldOverwriteSource;
      case WriteResult::kCreateFailed:
        return Outcome::kCreateFailed;
      case WriteResult::kWriteFailed:
        return Outcome::kWriteFailed;
      case WriteResult::kReadFailed:
        return Outcome::kReadFailed;
    }
    ++songs_written;
  }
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
  if (argc < 2) {
    std::fputs("Usage: sngcut <sourcefile> [minsize]\n", err);
    return 1;
  }
  const std::string source_path = argv[1];
  Run run{disk, source_path, 0, {}, 0, out, err};
  Outcome outcome = Outcome::kCantOpenSource;
  int64_t source_size;
  if (disk.open_source(source_path, &run.source, &run.source_identity, &source_size)) {
    // Only exactly two arguments give a minimum; further ones leave it at 0.
    if (argc == 3) run.minimum = parse_minimum(argv[2]);
    outcome = extract_songs(run);
    disk.close(run.source);
  }
  if (outcome != Outcome::kDone) {
    std::fputs(message_for(outcome), err);
    return 1;
  }
  // Report lines that never reached their reader are a failure, not a success.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fputs("Error writing standard output!\n", err);
    return 1;
  }
  return 0;
}
