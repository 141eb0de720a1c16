// The loop over a source's songs: each one's report line, the sinks its bytes go to, warnings.
#include "cli/run.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_source.h"
#include "audio/audio_writer.h"
#include "cli/adlib_notes.h"
#include "cli/archive_plan.h"
#include "cli/disk_source.h"
#include "cli/progress.h"
#include "cli/settings.h"
#include "describe/song_record.h"
#include "find/scan_choice.h"
#include "find/scanner.h"
#include "midi/song_details.h"
#include "midi/xmidi_to_smf.h"
#include "platform/interrupt.h"
#include "platform/platform.h"
#include "songfile/output_name.h"
#include "songfile/song_file.h"
#include "songfile/write_guard.h"
#include "songfile/xmi_header.h"

namespace sngcut {

namespace {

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
      : display_(terminal, total, platform::terminal_columns, platform::erases_lines(terminal)) {}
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
    too_large_ = too_large_ || bytes_.size() + size > kMaxKeptSongSize;
    if (!too_large_) bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  bool too_large() const { return too_large_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::optional<SmfPlan> plan(const MidiConversion& conversion) const {
    return plan_smf(bytes_.data(), bytes_.size(), conversion);
  }
  std::optional<std::vector<uint8_t>> smf(const MidiConversion& conversion) const {
    return xmidi_to_smf(bytes_.data(), bytes_.size(), conversion);
  }
  std::optional<SongDetails> details(uint32_t form_length) const {
    if (too_large_) return std::nullopt;
    return song_details(bytes_.data(), bytes_.size(), form_length);
  }

 private:
  std::vector<uint8_t> bytes_;
  bool too_large_ = false;
};

// What the sources of one run share.
struct Batch {
  Disk& disk;
  const Options& options;
  const ScanSettings& scan;
  FILE* out;
  FILE* err;
  ProgressWatcher* progress;  // null when not shown
  AudioWriter* audio;         // null without --audio
  // Standard output failed (its reader went away, its disk is full): no more report lines,
  // but the songs are still written, and the run ends with the failure.
  int out_error = -1;  // the system's code for why, once it has failed
  RunTotals totals;
  SourceFiles sources;  // every file the run reads, which no song file may replace
  WrittenNames written;
  // Whether two song files of the run can take one name: not where one plain file is read,
  // whose songs' names all differ, so that a run of many songs needn't note each.
  bool names_can_clash = true;
  // With several sources, each one's lines are headed by its name, but only a source with
  // something to say gets a header, just before its first line or message: a tree of files
  // without songs prints nothing.
  bool heads_sources = false;
  const Source* unheaded = nullptr;  // the source being done, until its header is printed
  bool headed_any = false;

  bool out_failed() const { return out_error >= 0; }
  // Prints a line on standard output while it works; false once it has failed.
  bool print(const std::string& line) {
    if (out_failed()) return false;
    std::fputs(line.c_str(), out);
    // Out at once, so that it stays even if a signal ends the run before the next one.
    const int error = platform::flush_stream(out);
    if (error != 0) out_error = error;
    return !out_failed();
  }
};

// An archive's member: its bytes, read in place of the source's file, and where it is.
struct ArchivePlace {
  ByteStream* stream = nullptr;
  std::optional<std::string> archive;
  std::optional<std::string> member;
};

// A member's bytes as the scanners read them, in order.
class MemberReader : public SourceReader {
 public:
  explicit MemberReader(ByteStream& stream) : stream_(stream) {}
  int64_t read(uint8_t* data, size_t size, int* error) override {
    const int64_t count = stream_.read(data, size);
    if (count < 0) *error = 0;  // the stream says why in words
    return count;
  }

 private:
  ByteStream& stream_;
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
  ArchivePlace in;

  Failure read_failure(const SongScanner& scanner) const {
    if (ByteStream* stream = in.stream) {
      return {RunFailure::kReadFailed, source_name, 0, stream->error()};
    }
    return {RunFailure::kReadFailed, source_name, scanner.read_error()};
  }
};

// Before the first line or message of the source being done: its header, as ls heads each
// folder's names (a blank line between sources, then the source's name). False once standard
// output has failed.
bool head_source(Batch& batch) {
  if (batch.progress != nullptr) batch.progress->erase();
  const Source* source = batch.unheaded;
  if (source == nullptr) return !batch.out_failed();
  batch.unheaded = nullptr;
  const bool printed = batch.print((batch.headed_any ? "\n" : "") + source->path + ":\n");
  batch.headed_any = true;
  return printed;
}

// Puts `message` on standard error, on lines of its own, under the source's header.
void tell(Batch& batch, const std::string& message) {
  head_source(batch);
  std::fputs(message.c_str(), batch.err);
}

// A warning about the song at `position`, on a line of its own.
void warn(Batch& batch, int64_t position, const char* what) {
  tell(batch, "Warning: song at position " + std::to_string(position) + " " + what + "\n");
}
void warn(const Run& run, int64_t position, const char* what) {
  warn(run.batch, position, what);
}

// Whether the song file was refused because it is a source, which is said; the run goes on.
bool refused(Run& run, const Failure& failure) {
  if (failure.kind != RunFailure::kWouldOverwriteSource) return false;
  tell(run.batch, message_for(failure));
  ++run.batch.totals.songs_refused;
  return true;
}

// Notes that the source writes `name`; a failure if an earlier source of the run wrote it.
Failure claim(Run& run, const std::string& name) {
  if (!run.batch.names_can_clash) return {};
  const std::string* writer = run.batch.written.claim(name, run.source.path);
  if (writer == nullptr) return {};
  return {RunFailure::kSongFilesTaken, run.source_name, 0,
          "its song files would replace those of '" + *writer + "' (" + name +
              ", ...); give each its own folder with -o DIR"};
}

// Prints `line` of the song's report, for people: not when quiet. False once standard output
// has failed.
bool report(Batch& batch, const std::string& line) {
  if (batch.options.quiet) return !batch.out_failed();
  return head_source(batch) && batch.print(line);
}
bool report(Run& run, const std::string& line) {
  return report(run.batch, line);
}

// Prints the song's JSON line, which -q leaves alone: it is what the user asked for, not
// chatter. False once standard output has failed.
bool describe(Batch& batch, const std::string& line) {
  if (batch.progress != nullptr) batch.progress->erase();
  return batch.print(line);
}

// The song's details: its JSON line with --json, else its -v line. False once standard output
// has failed.
bool tell_details(Batch& batch, const SongRecord& record) {
  if (batch.options.json) return describe(batch, json_record(record));
  return report(batch, record.details ? details_line(*record.details) : "  (too large to read)\n");
}

Failure standard_output_failure(const Batch& batch) {
  return {RunFailure::kStandardOutputFailed, "standard output", batch.out_error};
}

// What a copy into `file` came to, as a failure of the run: a read of the source, or a write.
Failure failure_of(const Run& run, const SongScanner& scanner, const CopyResult& copied,
                   const SongFile& file) {
  switch (copied.failure) {
    case ScanFailure::kReadFailed:
      return run.read_failure(scanner);
    case ScanFailure::kSinkRefused:
      return file.write_failure();
    case ScanFailure::kNone:
      break;
  }
  return {};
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
  if (Failure failure = claim(run, name)) return failure;
  SongFile file(run.disk);
  if (Failure failure = file.create(name, run.batch.sources, run.source.path)) return failure;
  const auto header = xmi_header(song.form_length);
  if (!file.take(header.data(), header.size())) return file.write_failure();
  ByteSinks sinks{&file};
  if (buffer != nullptr) sinks.add(buffer);
  const CopyResult copied = scanner.copy(song, sinks);
  if (Failure failure = failure_of(run, scanner, copied, file)) return failure;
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
  if (Failure failure = file.create(name, run.batch.sources, run.source.path)) return failure;
  if (!write_smf(*smf, file)) return file.write_failure();
  if (Failure failure = file.commit()) return failure;
  record.midi_file = name;
  return {};
}

// The song's line of details under its report line, or its JSON object in place of it.
// Converts the song as --midi --gm --loops=2 would and hands it to the audio writer, which tells
// its details once its audio file is written, so that they keep the songs' order.
Failure queue_audio(Run& run, SongRecord& record, const SongBuffer& buffer) {
  const Options& options = run.options;
  const ReportFigures figures = report_figures(record.song);
  const int64_t position = figures.position;
  // Standard output failing is no reason to write no audio: the songs are still written.
  if (!options.json && options.verbose) tell_details(run.batch, record);
  std::optional<AudioSong> song;
  if (!buffer.too_large()) {
    song = audio_song([&](const MidiConversion& conversion) { return buffer.plan(conversion); },
                      options.midi_conversion.loops, options.fade_seconds);
  }
  if (!song) {
    warn(run, position,
         buffer.too_large() ? "is larger than 64 MiB, no audio written"
                            : "has no playable XMIDI sequence, no audio written");
    if (options.json) tell_details(run.batch, record);
    return {};
  }
  // The AdLib plays the song's own events through the driver's model.
  if (options.audio == AudioFormat::kVgm || options.synth == Synth::kAdlib) {
    song->form_data = buffer.bytes();
  }
  song->name = output_name(run.names, record.index, audio_extension(*options.audio));
  song->sources = &run.batch.sources;
  song->source = run.source.path;
  song->tags = audio_tags(record.source, record.member, record.index, position, figures.length);
  Batch& batch = run.batch;
  return batch.audio->add(
      std::move(*song), [&batch, record, position](const AudioOutcome& outcome) {
        if (outcome.unplayable) warn(batch, position, "can't be played, no audio written");
        if (outcome.cut)
          warn(batch, position, "plays longer than --max-length, its audio cut there");
        for (const std::string& note : adlib_notes(outcome)) warn(batch, position, note.c_str());
        if (!batch.options.json) return Failure{};
        SongRecord described = record;
        described.audio_file = outcome.file;
        tell_details(batch, described);
        return Failure{};
      });
}

// Reads a listed song through, to learn whether it is whole, into `buffer` if given.
Failure list_song(const Run& run, SongScanner& scanner, SongRecord& record, SongBuffer* buffer) {
  ByteSinks sinks;
  if (buffer != nullptr) sinks.add(buffer);
  const CopyResult copied = scanner.copy(record.song, sinks);
  // Nothing is written, so only the read can fail.
  if (copied.failure != ScanFailure::kNone) return run.read_failure(scanner);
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
  const bool audio = run.batch.audio != nullptr && !options.list;
  SongBuffer* keeps = describes || ((options.midi || audio) && !options.list) ? &buffer : nullptr;
  Failure failure = options.list ? list_song(run, scanner, record, keeps)
                                 : write_song(run, scanner, record, keeps);
  bool written = !options.list;
  if (refused(run, failure)) {
    // Nothing of it is written; its details are still told.
    written = false;
    failure = keeps != nullptr ? list_song(run, scanner, record, keeps) : Failure{};
  }
  // A song that changed while it was read gets no file of any kind, and no line.
  if (failure || record.changed) return failure;
  if (written && options.midi) {
    failure = write_midi(run, record, buffer);
    if (refused(run, failure)) failure = {};
  }
  if (failure) return failure;
  if (describes) record.details = buffer.details(record.song.form_length);
  if (audio && written) return queue_audio(run, record, buffer);
  if (!describes) return {};
  if (!tell_details(run.batch, record) && options.list) return standard_output_failure(run.batch);
  return {};
}

// The passes over the source: every song longer than the minimum is reported and written.
// `size` as make_scanner() takes it.
Failure extract_songs(Run& run, FileHandle source, int64_t size) {
  DiskSource file_reader(run.disk, source, size);
  std::optional<MemberReader> member_reader;
  if (run.in.stream != nullptr) member_reader.emplace(*run.in.stream);
  SourceReader& reader = member_reader ? static_cast<SourceReader&>(*member_reader) : file_reader;
  std::unique_ptr<SongScanner> chosen;
  {
    // Workers start with the handled signals blocked, which they keep: a signal goes to this
    // thread, which alone makes and removes files.
    const InterruptBlock block;
    chosen = make_scanner(reader, run.batch.scan);
  }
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
        return run.read_failure(scanner);
    }
    if (run.batch.progress != nullptr) run.batch.progress->count_song();
    SongRecord record;
    record.source = run.source.path;
    record.archive = run.in.archive;
    record.member = run.in.member;
    record.index = number;
    record.song = song;
    if (Failure failure = handle_song(run, scanner, record)) return failure;
    if ((run.options.list && !record.changed) || record.file) ++run.batch.totals.songs;
  }
}

// Opens a source that a walk found, through its folders, only if it is still the regular file
// listed: a file swapped for a pipe, a device or a symbolic link since, or for another file, is
// passed over.
Failure open_found_source(Run& run, FileHandle* file, int64_t* size) {
  Failure failure = open_place(run.disk, place_of(run.source), file, &run.source_identity, size);
  failure.file = run.source_name;
  return failure;
}

// What the scanners look for and how they read, from the options.
ScanSettings scan_settings(const Options& options) {
  return scan_settings_for(options);
}

// Each member of an archive, or a compressed stream's bytes, searched as a source of its own.
class MemberRun : public MemberVisitor {
 public:
  MemberRun(Batch& batch, const Source& source) : batch_(batch), source_(source) {}

  Failure search(const Member& member, ByteStream& bytes) override {
    const std::string folder = member.folder.empty() || source_.output_folder.empty()
                                   ? source_.output_folder + member.folder
                                   : source_.output_folder + "/" + member.folder;
    Source as_source{member.name, member.named_after, folder, -1};
    Run run{batch_,
            batch_.disk,
            batch_.options,
            as_source,
            member.name,
            NameRule{as_source.named_after, as_source.output_folder, platform::kFolderSeparators},
            {},
            false,
            {}};
    run.in = {&bytes, std::nullopt, member.inside};
    // Each member of an archive is headed by its name, as a source of its own would be.
    const Source* unheaded = batch_.unheaded;
    if (member.inside) {
      run.in.archive = source_.path;
      if (!batch_.options.quiet && !batch_.options.json) batch_.unheaded = &as_source;
    }
    batch_.disk.identify(source_.path, &run.source_identity);
    const Failure failure = extract_songs(run, -1, -1);
    if (batch_.unheaded == &as_source) batch_.unheaded = unheaded;
    if (batch_.progress != nullptr) batch_.progress->next_source();
    return failure;
  }

  void member_failed(const Failure& failure) override {
    tell(batch_, message_for(failure));
    ++batch_.totals.sources_failed;
  }

 private:
  Batch& batch_;
  const Source& source_;
};

// Opens the source and runs over it.
Failure run_over_source(Batch& batch, const Source& source) {
  if (source.kind != SourceKind::kPlain) {
    MemberRun members(batch, source);
    return walk_source(batch.disk, place_of(source), members);
  }
  const bool standard_input = source.path == "-";
  Run run{batch,
          batch.disk,
          batch.options,
          source,
          standard_input ? "standard input" : source.path,
          NameRule{source.named_after, source.output_folder, platform::kFolderSeparators},
          {},
          false,
          {}};
  Disk& disk = batch.disk;
  FileHandle file;
  int64_t size;
  if (source.error != 0) return {RunFailure::kCantOpenSource, run.source_name, source.error};
  if (source.unread == RunFailure::kReadFailed) {
    return {source.unread, run.source_name, source.unread_error};
  }
  if (source.unread != RunFailure::kNone) {
    return {RunFailure::kCantOpenSource, run.source_name, source.unread_error};
  }
  if (!source.names_below.empty()) {
    if (Failure failure = open_found_source(run, &file, &size)) return failure;
    const Failure failure = extract_songs(run, file, size);
    disk.close(file);
    return failure;
  }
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
  batch.sources.add(run.source_identity, source.path);  // standard input's file too
  const Failure failure = extract_songs(run, file, standard_input ? -1 : size);
  disk.close(file);
  return failure;
}

// Whether a source's failure leaves the other sources to be done: one that can't be read is
// no reason to stop, a song file that can't be written is (a full disk won't get better).
bool is_the_sources_own(const Failure& failure) {
  return failure.kind == RunFailure::kCantOpenSource || failure.kind == RunFailure::kReadFailed ||
         failure.kind == RunFailure::kSongFilesTaken || failure.kind == RunFailure::kNotSearched;
}

// Notes the files the sources name, and by them the sources given before: `given_before[i]` is
// the source that names the same file as source i, or null.
std::vector<const std::string*> note_sources(Batch& batch, const std::vector<Source>& sources) {
  std::vector<const std::string*> given_before(sources.size(), nullptr);
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& path = sources[i].path;
    FileIdentity identity;
    if (path == "-" || !batch.disk.identify(path, &identity)) continue;
    given_before[i] = batch.sources.find(identity);
    batch.sources.add(identity, path);
    // A symbolic link given as a source is the user's too, not only the file it leads to.
    if (batch.disk.identify_entry(path, &identity)) batch.sources.add(identity, path);
  }
  return given_before;
}

}  // namespace

RunOutcome run_sources(Disk& disk, const Options& options, const std::vector<Source>& sources,
                       FILE* out, FILE* err, AudioWriter* audio) {
  const ScanSettings scan = scan_settings(options);
  Batch batch{audio != nullptr ? audio->run_disk() : disk,
              options,
              scan,
              out,
              err,
              nullptr,
              audio,
              -1,
              {},
              {},
              WrittenNames(disk)};
  batch.names_can_clash =
      sources.size() > 1 || (!sources.empty() && sources[0].kind != SourceKind::kPlain);
  const std::vector<const std::string*> given_before = note_sources(batch, sources);
  int64_t total = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const int64_t size = given_before[i] != nullptr ? 0 : sources[i].size;
    total = size < 0 || total < 0 ? -1 : total + size;
  }
  std::optional<ProgressWatcher> progress;
  batch.heads_sources = sources.size() > 1 && !options.quiet && !options.json;
  if (shows_progress(options.progress, total, err)) {
    progress.emplace(err, total);
    batch.progress = &*progress;
  }
  RunOutcome outcome;
  for (size_t i = 0; i < sources.size() && !outcome.failure; ++i) {
    const Source& source = sources[i];
    // An archive's members head their own songs.
    if (batch.heads_sources && source.kind != SourceKind::kArchive) batch.unheaded = &source;
    if (given_before[i] != nullptr) {
      // Nothing is lost, and each song file is written once: a note, not a failure.
      tell(batch, "sngcut: " + source.path + ": given twice (also as '" + *given_before[i] +
                      "'), read once\n");
      continue;
    }
    Failure failure = run_over_source(batch, source);
    if (progress) progress->next_source();
    if (is_the_sources_own(failure)) {
      head_source(batch);
      std::fputs(message_for(failure).c_str(), err);
      ++batch.totals.sources_failed;
    } else {
      ++batch.totals.sources_read;
      outcome.failure = failure;
    }
  }
  if (audio != nullptr) {
    // The songs' audio files, the last of them still being rendered, are part of the run.
    const Failure failure = audio->finish();
    if (!outcome.failure) outcome.failure = failure;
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
  if (totals.songs_refused > 0) line += ", " + count(totals.songs_refused, "song") + " refused";
  return line + "\n";
}

}  // namespace sngcut
