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
#include "song_details.h"
#include "song_file.h"
#include "song_report.h"
#include "xmi_header.h"
#include "xmidi_to_smf.h"

namespace {

// A song is kept in memory while it is converted to MIDI; one larger than this is no real song.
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

// Keeps the progress display up to date while the scanner reads, counting the bytes of every
// source of the run together.
class ProgressWatcher : public ReadObserver {
 public:
  ProgressWatcher(FILE* terminal, int64_t total)
      : display_(terminal, total, platform::terminal_columns) {}
  void read_up_to(int64_t offset) override {
    read_ = offset;
    display_.update(done_ + offset, songs_);
  }
  void next_source() {
    done_ += read_;
    read_ = 0;
  }
  void count_song() { ++songs_; }
  void erase() { display_.erase(); }

 private:
  ProgressDisplay display_;
  int64_t done_ = 0;  // bytes of the sources before this one
  int64_t read_ = 0;  // of this one
  uint64_t songs_ = 0;
};

// Keeps a song's FORM data, for its conversion to MIDI and its details, up to a size no real
// song reaches.
class SongBuffer : public ByteSink {
 public:
  bool take(const uint8_t* data, size_t size) override {
    too_large_ = too_large_ || bytes_.size() + size > kMaxMidiSongSize;
    if (!too_large_) bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  bool too_large() const { return too_large_; }
  std::optional<SmfPlan> plan(const MidiConversion& conversion) const {
    return plan_smf(bytes_.data(), bytes_.size(), conversion);
  }
  std::optional<SongDetails> details() const {
    if (too_large_) return std::nullopt;
    return song_details(bytes_.data(), bytes_.size());
  }

 private:
  std::vector<uint8_t> bytes_;
  bool too_large_ = false;
};

// What the sources of one run share.
struct Batch {
  Disk& disk;
  const Options& options;
  FILE* out;
  FILE* err;
  ProgressWatcher* progress;  // null when not shown
  // Standard output failed (its reader went away, its disk is full): no more report lines,
  // but the songs are still written, and the run ends with the failure.
  int out_error = -1;  // the system's code for why, once it has failed
  RunTotals totals;

  bool out_failed() const { return out_error >= 0; }
  // Prints a line on standard output while it works; false once it has failed.
  bool print(const std::string& line) {
    if (out_failed()) return false;
    std::fputs(line.c_str(), out);
    // Out at once, so that it stays even if a signal ends the run before the next one.
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out)) out_error = errno;
    return !out_failed();
  }
};

// One source's part of the run.
struct Run {
  Batch& batch;
  Disk& disk;
  const Options& options;
  const Source& source;
  std::string source_name;  // as the messages name it
  NameRule names;
  FileIdentity source_identity;
  bool folder_made = false;

  Failure read_failure() const { return {RunFailure::kReadFailed, source_name, disk.last_error()}; }
};

// A warning about the song at `position`, on a line of its own.
void warn(const Run& run, int64_t position, const char* what) {
  if (run.batch.progress != nullptr) run.batch.progress->erase();
  std::fprintf(run.batch.err, "Warning: song at position %lld %s\n",
               static_cast<long long>(position), what);
}

// Prints `line` of the song's report, unless quiet; false once standard output has failed.
bool report(Run& run, const std::string& line) {
  if (run.batch.progress != nullptr) run.batch.progress->erase();
  if (run.options.quiet) return !run.batch.out_failed();
  return run.batch.print(line);
}

Failure standard_output_failure(const Batch& batch) {
  return {RunFailure::kStandardOutputFailed, "standard output", batch.out_error};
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

// The source's output folder, made with its parents before its first song file: a source
// without songs leaves no folder behind.
Failure make_output_folder(Run& run) {
  const std::string& folder = run.source.output_folder;
  if (run.folder_made || folder.empty()) return {};
  if (!run.disk.create_folders(folder)) {
    return {RunFailure::kCreateFailed, folder, run.disk.last_error()};
  }
  run.folder_made = true;
  return {};
}

void warn_if_cut_short(const Run& run, const SongRecord& record) {
  if (record.truncated) {
    warn(run, report_figures(record.song).position, "runs past the end of the input file!");
  }
}

// A song whose bytes did not read back as they were found gets no file: says so, and whether.
bool warn_if_changed(const Run& run, SongRecord& record, const CopyResult& copied) {
  record.changed = copied.changed;
  if (record.changed) {
    warn(run, report_figures(record.song).position, "changed while it was read");
  }
  return record.changed;
}

// The song's .xmi file: the header, the FORM data as far as the source holds it, the pad of a
// whole song of odd length. Its FORM data also goes to `buffer`, if given.
Failure write_song(Run& run, SongScanner& scanner, SongRecord& record, SongBuffer* buffer) {
  if (Failure failure = make_output_folder(run)) return failure;
  const Song& song = record.song;
  const std::string name = output_name(run.names, record.index);
  SongFile file(run.disk);
  if (Failure failure = file.create(name, run.source_identity)) return failure;
  const auto header = xmi_header(song.form_length);
  if (!file.take(header.data(), header.size())) return file.write_failure();
  ByteSinks sinks{&file};
  if (buffer != nullptr) sinks.add(buffer);
  const CopyResult copied = scanner.copy(song, sinks);
  if (Failure failure = failure_of(run, copied, file)) return failure;
  if (warn_if_changed(run, record, copied)) return {};  // `file` goes, never named
  record.truncated = copied.cut_short;
  warn_if_cut_short(run, record);
  if (!copied.cut_short && needs_pad(song.form_length)) {
    const uint8_t pad = 0;
    if (!file.take(&pad, 1)) return file.write_failure();
  }
  if (Failure failure = file.commit()) return failure;
  record.file = name;
  return {};
}

// Writes NAMEnnn.mid beside the song's file; a song that can't be converted gets a warning.
Failure write_midi(const Run& run, SongRecord& record, const SongBuffer& buffer) {
  const int64_t position = report_figures(record.song).position;
  if (buffer.too_large()) {
    warn(run, position, "is larger than 64 MiB, no MIDI written");
    return {};
  }
  const std::optional<SmfPlan> smf = buffer.plan(run.options.midi_conversion);
  if (!smf) {
    warn(run, position, "has no playable XMIDI sequence, no MIDI written");
    return {};
  }
  const std::string name = output_name(run.names, record.index, ".mid");
  SongFile file(run.disk);
  if (Failure failure = file.create(name, run.source_identity)) return failure;
  if (!write_smf(*smf, file)) return file.write_failure();
  if (Failure failure = file.commit()) return failure;
  record.midi_file = name;
  return {};
}

// Reads a listed song through, to learn whether it is whole, into `buffer` if given.
Failure list_song(const Run& run, SongScanner& scanner, SongRecord& record, SongBuffer* buffer) {
  ByteSinks sinks;
  if (buffer != nullptr) sinks.add(buffer);
  const CopyResult copied = scanner.copy(record.song, sinks);
  // Nothing is written, so only the read can fail.
  if (copied.failure != RunFailure::kNone) return run.read_failure();
  if (warn_if_changed(run, record, copied)) return {};
  record.truncated = copied.cut_short;
  warn_if_cut_short(run, record);
  return {};
}

// Lists or writes the song, as the options say, and reports it.
Failure handle_song(Run& run, SongScanner& scanner, SongRecord& record) {
  const Options& options = run.options;
  const bool describes = options.json || options.verbose;
  // A list no one reads is of no use: nothing is left to do.
  if (!options.json && !report(run, classic_report_line(record.song)) && options.list) {
    return standard_output_failure(run.batch);
  }
  SongBuffer buffer;
  SongBuffer* keeps = describes || (options.midi && !options.list) ? &buffer : nullptr;
  Failure failure = options.list ? list_song(run, scanner, record, keeps)
                                 : write_song(run, scanner, record, keeps);
  if (failure || record.changed) return failure;
  if (options.midi && !options.list) failure = write_midi(run, record, buffer);
  if (failure) return failure;
  if (!describes) return {};
  record.details = buffer.details();
  const std::string line = options.json     ? json_record(record)
                           : record.details ? details_line(*record.details)
                                            : "  (too large to read)\n";
  if (!report(run, line) && options.list) return standard_output_failure(run.batch);
  return {};
}

// The passes over the source: every song longer than the minimum is reported and written.
// `size` as make_scanner() takes it.
Failure extract_songs(Run& run, FileHandle source, int64_t size) {
  const std::unique_ptr<SongScanner> chosen = make_scanner(run.disk, source, size, run.options);
  SongScanner& scanner = *chosen;
  scanner.set_observer(run.batch.progress);
  for (uint64_t number = 0;; ++number) {
    Song song;
    switch (scanner.next(&song)) {
      case ScanResult::kFound:
        break;
      case ScanResult::kEnd:
        return {};
      case ScanResult::kReadError:
        return run.read_failure();
    }
    if (run.batch.progress != nullptr) run.batch.progress->count_song();
    SongRecord record;
    record.source = run.source.path;
    record.index = number;
    record.song = song;
    if (Failure failure = handle_song(run, scanner, record)) return failure;
    if (!record.changed) ++run.batch.totals.songs;
  }
}

// Opens the source and runs over it.
Failure run_over_source(Batch& batch, const Source& source) {
  const bool standard_input = source.path == "-";
  Run run{batch,
          batch.disk,
          batch.options,
          source,
          standard_input ? "standard input" : source.path,
          NameRule{source.named_after, source.output_folder},
          {}};
  Disk& disk = batch.disk;
  FileHandle file;
  int64_t size;
  const bool opened = standard_input
                          ? disk.open_standard_input(&file, &run.source_identity, &size)
                          : disk.open_source(source.path, &file, &run.source_identity, &size);
  if (!opened) {
    Failure failure{RunFailure::kCantOpenSource, run.source_name, disk.last_error()};
    if (!standard_input && disk.is_folder(source.path)) {
      failure.detail = "is a folder; -r searches the files below it";
    }
    return failure;
  }
  const Failure failure = extract_songs(run, file, standard_input ? -1 : size);
  disk.close(file);
  return failure;
}

// Whether a source's failure leaves the other sources to be done: one that can't be read is
// no reason to stop, a song file that can't be written is (a full disk won't get better).
bool is_the_sources_own(const Failure& failure) {
  return failure.kind == RunFailure::kCantOpenSource || failure.kind == RunFailure::kReadFailed;
}

}  // namespace

RunOutcome run_sources(Disk& disk, const Options& options, const std::vector<Source>& sources,
                       FILE* out, FILE* err) {
  int64_t total = 0;
  for (const Source& source : sources)
    total = source.size < 0 || total < 0 ? -1 : total + source.size;
  std::optional<ProgressWatcher> progress;
  Batch batch{disk, options, out, err, nullptr, -1, {}};
  if (shows_progress(options.progress, total, err)) {
    progress.emplace(err, total);
    batch.progress = &*progress;
  }
  const bool several = sources.size() > 1;
  RunOutcome outcome;
  for (size_t i = 0; i < sources.size() && !outcome.failure; ++i) {
    const Source& source = sources[i];
    // As ls heads each folder's names: a blank line between sources, then the source's name.
    if (several && !options.quiet && !options.json &&
        !batch.print((i == 0 ? "" : "\n") + source.path + ":\n") && options.list) {
      outcome.failure = standard_output_failure(batch);
      break;
    }
    Failure failure = run_over_source(batch, source);
    if (progress) progress->next_source();
    if (is_the_sources_own(failure)) {
      if (progress) progress->erase();
      std::fputs(message_for(failure).c_str(), err);
      ++batch.totals.sources_failed;
    } else {
      ++batch.totals.sources_read;
      outcome.failure = failure;
    }
  }
  if (progress) progress->erase();
  if (!outcome.failure && batch.out_failed()) outcome.failure = standard_output_failure(batch);
  outcome.totals = batch.totals;
  return outcome;
}

std::string summary_line(const RunTotals& totals, bool listed) {
  const auto count = [](uint64_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::string line = "sngcut: " + count(totals.songs, "song") + (listed ? " found" : " written") +
                     ", " + count(totals.sources_read, "source") + " read";
  if (totals.sources_failed > 0) line += ", " + std::to_string(totals.sources_failed) + " failed";
  return line + "\n";
}
