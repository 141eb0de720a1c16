// The loop over a source's songs: each one's report line, the sinks its bytes go to, warnings.
#include "run.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output_name.h"
#include "platform.h"
#include "progress.h"
#include "scan_choice.h"
#include "scanner.h"
#include "song_file.h"
#include "xmi_header.h"
#include "xmidi_to_smf.h"

namespace {

// Songs are converted to MIDI in memory; one larger than this is no real song.
constexpr size_t kMaxMidiSongSize = size_t{64} << 20;

// The progress display is worth showing only where a run takes more than a moment.
constexpr int64_t kProgressMinimumSize = int64_t{64} << 20;

// Whether the progress line is drawn on `err` for a source of `size` bytes (-1: unknown, as for
// a pipe, whose line appears once it has been read far enough).
bool shows_progress(ProgressMode mode, int64_t size, FILE* err) {
  if (mode != ProgressMode::kAuto) return mode == ProgressMode::kAlways;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string(term) == "dumb") return false;  // no cursor to move back
  return (size < 0 || size > kProgressMinimumSize) && platform::is_terminal(err);
}

// Keeps the progress display up to date while the scanner reads.
class ProgressWatcher : public ReadObserver {
 public:
  ProgressWatcher(FILE* terminal, int64_t total)
      : display_(terminal, total, platform::terminal_columns) {}
  void read_up_to(int64_t offset) override { display_.update(offset, songs_); }
  void count_song() { ++songs_; }
  void erase() { display_.erase(); }

 private:
  ProgressDisplay display_;
  uint64_t songs_ = 0;
};

// Keeps a song's FORM data for its conversion to MIDI, up to a size no real song reaches.
class MidiBuffer : public ByteSink {
 public:
  bool take(const uint8_t* data, size_t size) override {
    too_large_ = too_large_ || bytes_.size() + size > kMaxMidiSongSize;
    if (!too_large_) bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  bool too_large() const { return too_large_; }
  std::optional<std::vector<uint8_t>> to_midi() const {
    return xmidi_to_smf(bytes_.data(), bytes_.size());
  }

 private:
  std::vector<uint8_t> bytes_;
  bool too_large_ = false;
};

struct Run {
  Disk& disk;
  const Options& options;
  std::string source_name;  // as the messages name it
  NameRule names;
  FileIdentity source_identity;
  FILE* out;
  FILE* err;
  ProgressWatcher* progress;  // null when not shown
  // Standard output failed (its reader went away, its disk is full): no more report lines,
  // but the songs are still written, and the run ends with the failure.
  int out_error = -1;  // the system's code for why, once it has failed

  bool out_failed() const { return out_error >= 0; }
  Failure read_failure() const { return {RunFailure::kReadFailed, source_name, disk.last_error()}; }
};

// A warning about the song at `position`, on a line of its own.
void warn(const Run& run, int64_t position, const char* what) {
  if (run.progress != nullptr) run.progress->erase();
  std::fprintf(run.err, "Warning: song at position %lld %s\n", static_cast<long long>(position),
               what);
}

// Prints the song's report line; false once standard output has failed.
bool report(Run& run, const Song& song) {
  if (run.progress != nullptr) {
    run.progress->count_song();
    run.progress->erase();
  }
  if (run.options.quiet || run.out_failed()) return !run.out_failed();
  const ReportFigures figures = report_figures(song);
  std::fprintf(run.out, "Found xmi-song at position: %lld, length: %lld Bytes\n",
               static_cast<long long>(figures.position), static_cast<long long>(figures.length));
  // Out before the song is written, so that it stays even if a signal ends the run then.
  errno = 0;
  if (std::fflush(run.out) != 0 || std::ferror(run.out)) run.out_error = errno;
  return !run.out_failed();
}

// What a copy into `file` came to, as a failure of the run: a read of the source, or a write.
Failure failure_of(const Run& run, const CopyResult& copied, const SongFile& file) {
  switch (copied.failure) {
    case RunFailure::kReadFailed:
      return run.read_failure();
    case RunFailure::kWriteFailed:
      return file.write_failure();
    default:
      return {};
  }
}

// The song's .xmi file: the header, the FORM data as far as the source holds it, the pad of a
// whole song of odd length. Its FORM data also goes to `midi`, if given.
Failure write_song(const Run& run, SongScanner& scanner, const Song& song, uint64_t number,
                   MidiBuffer* midi) {
  SongFile file(run.disk);
  if (Failure failure = file.create(output_name(run.names, number), run.source_identity)) {
    return failure;
  }
  const auto header = xmi_header(song.form_length);
  if (!file.take(header.data(), header.size())) return file.write_failure();
  ByteSinks sinks{&file};
  if (midi != nullptr) sinks.add(midi);
  const CopyResult copied = scanner.copy(song, sinks);
  if (Failure failure = failure_of(run, copied, file)) return failure;
  if (copied.cut_short) {
    warn(run, report_figures(song).position, "runs past the end of the input file!");
  } else if (needs_pad(song.form_length)) {
    const uint8_t pad = 0;
    if (!file.take(&pad, 1)) return file.write_failure();
  }
  return file.commit();
}

// Writes NAMEnnn.mid beside the song's file; a song that can't be converted gets a warning.
Failure write_midi(const Run& run, const Song& song, const MidiBuffer& midi, uint64_t number) {
  const int64_t position = report_figures(song).position;
  if (midi.too_large()) {
    warn(run, position, "is larger than 64 MiB, no MIDI written");
    return {};
  }
  const std::optional<std::vector<uint8_t>> smf = midi.to_midi();
  if (!smf) {
    warn(run, position, "has no playable XMIDI sequence, no MIDI written");
    return {};
  }
  return write_whole_file(run.disk, output_name(run.names, number, ".mid"), run.source_identity,
                          *smf);
}

// Reads a listed song through, to learn whether it is whole.
Failure list_song(const Run& run, SongScanner& scanner, const Song& song) {
  ByteSinks none;
  const CopyResult copied = scanner.copy(song, none);
  if (copied.cut_short) {
    warn(run, report_figures(song).position, "runs past the end of the input file!");
  }
  // Nothing is written, so only the read can fail.
  return copied.failure == RunFailure::kNone ? Failure{} : run.read_failure();
}

Failure standard_output_failure(const Run& run) {
  return {RunFailure::kStandardOutputFailed, "standard output", run.out_error};
}

// The passes over the source: every song longer than the minimum is reported and written.
// `size` as make_scanner() takes it.
Failure extract_songs(Run& run, FileHandle source, int64_t size) {
  const std::unique_ptr<SongScanner> chosen = make_scanner(run.disk, source, size, run.options);
  SongScanner& scanner = *chosen;
  scanner.set_observer(run.progress);
  for (uint64_t number = 0;; ++number) {
    Song song;
    switch (scanner.next(&song)) {
      case ScanResult::kFound:
        break;
      case ScanResult::kEnd:
        return run.out_failed() ? standard_output_failure(run) : Failure{};
      case ScanResult::kReadError:
        return run.read_failure();
    }
    // A list no one reads is of no use: nothing is left to do.
    if (!report(run, song) && run.options.list) return standard_output_failure(run);
    Failure failure;
    if (run.options.list) {
      failure = list_song(run, scanner, song);
    } else if (run.options.midi) {
      MidiBuffer midi;
      failure = write_song(run, scanner, song, number, &midi);
      if (!failure) failure = write_midi(run, song, midi, number);
    } else {
      failure = write_song(run, scanner, song, number, nullptr);
    }
    if (failure) return failure;
  }
}

}  // namespace

Failure run_over_source(Disk& disk, const Options& options, FILE* out, FILE* err) {
  const std::string& operand = options.operands[0];
  // "-" is standard input, whose songs are named as if it were a file called "stdin" in the
  // current folder.
  const bool standard_input = operand == "-";
  const std::string_view named_as = standard_input ? std::string_view("stdin") : operand;
  Run run{disk,
          options,
          standard_input ? "standard input" : operand,
          NameRule{named_as, options.output_folder},
          {},
          out,
          err,
          nullptr};
  FileHandle source;
  int64_t size;
  const bool opened = standard_input
                          ? disk.open_standard_input(&source, &run.source_identity, &size)
                          : disk.open_source(operand, &source, &run.source_identity, &size);
  if (!opened) return {RunFailure::kCantOpenSource, run.source_name, disk.last_error()};
  Failure failure;
  if (!options.list && !options.output_folder.empty() &&
      !disk.create_folders(options.output_folder)) {
    failure = {RunFailure::kCreateFailed, options.output_folder, disk.last_error()};
  }
  std::optional<ProgressWatcher> progress;
  if (shows_progress(options.progress, size, err)) {
    progress.emplace(err, size);
    run.progress = &*progress;
  }
  if (!failure) failure = extract_songs(run, source, standard_input ? -1 : size);
  if (progress) progress->erase();
  disk.close(source);
  return failure;
}
