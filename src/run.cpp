// The loop over a source's songs: each one's report line, the sinks its bytes go to, warnings.
#include "run.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "output_name.h"
#include "platform.h"
#include "progress.h"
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
  NameRule names;
  FileIdentity source_identity;
  FILE* out;
  FILE* err;
  ProgressWatcher* progress;  // null when not shown
  // Standard output failed (its reader went away, its disk is full): no more report lines,
  // but the songs are still written, and the run ends with the failure.
  bool out_failed = false;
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
  if (run.options.quiet || run.out_failed) return !run.out_failed;
  const ReportFigures figures = report_figures(song);
  std::fprintf(run.out, "Found xmi-song at position: %lld, length: %lld Bytes\n",
               static_cast<long long>(figures.position), static_cast<long long>(figures.length));
  // Out before the song is written, so that it stays even if a signal ends the run then.
  run.out_failed = std::fflush(run.out) != 0 || std::ferror(run.out);
  return !run.out_failed;
}

// The song's .xmi file: the header, the FORM data as far as the source holds it, the pad of a
// whole song of odd length. Its FORM data also goes to `midi`, if given.
RunFailure write_song(const Run& run, SongScanner& scanner, const Song& song, uint64_t number,
                      MidiBuffer* midi) {
  SongFile file(run.disk);
  RunFailure failure = file.create(output_name(run.names, number), run.source_identity);
  if (failure != RunFailure::kNone) return failure;
  const auto header = xmi_header(song.form_length);
  if (!file.take(header.data(), header.size())) return RunFailure::kWriteFailed;
  ByteSinks sinks{&file};
  if (midi != nullptr) sinks.add(midi);
  const CopyResult copied = scanner.copy(song, sinks);
  if (copied.failure != RunFailure::kNone) return copied.failure;
  if (copied.cut_short) {
    warn(run, report_figures(song).position, "runs past the end of the input file!");
  } else if (needs_pad(song.form_length)) {
    const uint8_t pad = 0;
    if (!file.take(&pad, 1)) return RunFailure::kWriteFailed;
  }
  return file.commit();
}

// Writes NAMEnnn.mid beside the song's file; a song that can't be converted gets a warning.
RunFailure write_midi(const Run& run, const Song& song, const MidiBuffer& midi, uint64_t number) {
  const int64_t position = report_figures(song).position;
  if (midi.too_large()) {
    warn(run, position, "is larger than 64 MiB, no MIDI written");
    return RunFailure::kNone;
  }
  const std::optional<std::vector<uint8_t>> smf = midi.to_midi();
  if (!smf) {
    warn(run, position, "has no playable XMIDI sequence, no MIDI written");
    return RunFailure::kNone;
  }
  return write_whole_file(run.disk, output_name(run.names, number, ".mid"), run.source_identity,
                          *smf);
}

// Reads a listed song through, to learn whether it is whole.
RunFailure list_song(const Run& run, SongScanner& scanner, const Song& song) {
  ByteSinks none;
  const CopyResult copied = scanner.copy(song, none);
  if (copied.cut_short) {
    warn(run, report_figures(song).position, "runs past the end of the input file!");
  }
  return copied.failure;
}

// The passes over the source: every song longer than the minimum is reported and written.
RunFailure extract_songs(Run& run, FileHandle source) {
  SongScanner scanner(run.disk, source, run.options.minimum);
  scanner.set_observer(run.progress);
  for (uint64_t number = 0;; ++number) {
    Song song;
    switch (scanner.next(&song)) {
      case ScanResult::kFound:
        break;
      case ScanResult::kEnd:
        return run.out_failed ? RunFailure::kStandardOutputFailed : RunFailure::kNone;
      case ScanResult::kReadError:
        return RunFailure::kReadFailed;
    }
    // A list no one reads is of no use: nothing is left to do.
    if (!report(run, song) && run.options.list) return RunFailure::kStandardOutputFailed;
    RunFailure failure;
    if (run.options.list) {
      failure = list_song(run, scanner, song);
    } else if (run.options.midi) {
      MidiBuffer midi;
      failure = write_song(run, scanner, song, number, &midi);
      if (failure == RunFailure::kNone) failure = write_midi(run, song, midi, number);
    } else {
      failure = write_song(run, scanner, song, number, nullptr);
    }
    if (failure != RunFailure::kNone) return failure;
  }
}

}  // namespace

RunFailure run_over_source(Disk& disk, const Options& options, FILE* out, FILE* err) {
  const std::string& source_path = options.operands[0];
  Run run{disk, options, NameRule{source_path, options.output_folder}, {}, out, err, nullptr};
  FileHandle source;
  int64_t size;
  if (!disk.open_source(source_path, &source, &run.source_identity, &size)) {
    return RunFailure::kCantOpenSource;
  }
  RunFailure failure = RunFailure::kNone;
  if (!options.list && !options.output_folder.empty() &&
      !disk.create_folders(options.output_folder)) {
    failure = RunFailure::kCreateFailed;
  }
  std::optional<ProgressWatcher> progress;
  if (shows_progress(options.progress, size, err)) {
    progress.emplace(err, size);
    run.progress = &*progress;
  }
  if (failure == RunFailure::kNone) failure = extract_songs(run, source);
  if (progress) progress->erase();
  disk.close(source);
  return failure;
}
