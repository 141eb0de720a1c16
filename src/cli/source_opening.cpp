// Each source opened where it is, as the plan found it, and handed to a scanner with its songs'
// run; an archive's members each searched as a source of their own.
#include "cli/source_opening.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_source.h"
#include "cli/archive_plan.h"
#include "cli/disk_source.h"
#include "cli/song_writers.h"
#include "cli/terminal_text.h"
#include "find/scan_choice.h"
#include "find/scanner.h"
#include "platform/interrupt.h"
#include "platform/path_rules.h"
#include "platform/platform.h"

namespace sngcut {

namespace {

// A member's bytes as the scanners read them, in order.
class MemberReader : public Reader {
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

// A source whose songs --songs picks none of, though it has some: said, with the songs it has,
// rather than left to look like a source without songs. `first` is the number of the first
// song this run of it found (an archive's own bytes number on from its members').
void tell_if_none_picked(SourceRun& run, uint64_t first) {
  const SongSettings& settings = run.batch.settings;
  if (settings.list || settings.songs.ranges.empty() || run.numbered == first) return;
  if (settings.songs.picks_any_below(run.numbered)) return;
  const uint64_t count = run.numbered;
  run.batch.lines.tell("sngcut: " + printable(run.source_name) + ": no song " +
                       song_list_text(settings.songs) + " (--songs); its songs are " +
                       (count == 1 ? "0" : "0 to " + std::to_string(count - 1)) + "\n");
  ++run.batch.totals.sources_unpicked;
}
// A scanner's songs said `base` bytes further on than its reader's bytes begin, as they are in
// the source.
class MovedScanner : public SongScanner {
 public:
  MovedScanner(std::unique_ptr<SongScanner> inner, int64_t base)
      : inner_(std::move(inner)), base_(base) {}
  ScanResult next(Song* song) override {
    const ScanResult result = inner_->next(song);
    if (result == ScanResult::kFound) song->form_offset += base_;
    taken_over();
    return result;
  }
  CopyResult copy(const Song& song, ByteSink& sink) override {
    Song own = song;
    own.form_offset -= base_;
    const CopyResult result = inner_->copy(own, sink);
    taken_over();
    return result;
  }

 private:
  void taken_over() {
    read_error_ = inner_->read_error();
    held_back_ = inner_->held_back();
  }

  std::unique_ptr<SongScanner> inner_;
  int64_t base_;
};

// The passes over the source: every song longer than the minimum is reported and written.
// `size` as make_scanner() takes it.
Failure extract_songs(SourceRun& run, FileHandle source, int64_t size) {
  Run& batch = run.batch;
  const uint64_t first = run.numbered;
  DiskSource file_reader(batch.disk, source, size);
  std::optional<MemberReader> member_reader;
  if (run.in.stream != nullptr) member_reader.emplace(*run.in.stream);
  Reader& reader = member_reader ? static_cast<Reader&>(*member_reader) : file_reader;
  std::unique_ptr<SongScanner> chosen;
  {
    // Workers start with the handled signals blocked, which they keep: a signal goes to this
    // thread, which alone makes and removes files.
    const InterruptBlock block;
    chosen = make_scanner(reader, batch.scan);
  }
  chosen->set_observer(batch.progress);
  if (run.first_offset != 0)
    chosen = std::make_unique<MovedScanner>(std::move(chosen), run.first_offset);
  SongScanner& scanner = *chosen;
  // What the minimum held back is counted however the search ends; not for an archive's own
  // bytes, where it would count again the members' stored songs that it passes over.
  struct HeldBack {
    const SongScanner& scanner;
    RunTotals& totals;
    bool counts;
    ~HeldBack() {
      if (counts) totals.songs_held_back += scanner.held_back();
    }
  } const held_back{scanner, batch.totals, run.skipped == nullptr};
  for (uint64_t& number = run.numbered;;) {
    Song song;
    switch (scanner.next(&song)) {
      case ScanResult::kFound:
        break;
      case ScanResult::kEnd:
        tell_if_none_picked(run, first);
        return queue_held_audio(run);
      case ScanResult::kReadError: {
        // The songs found before are rendered all the same, as many as there were.
        const Failure failure = run.read_failure(scanner);
        queue_held_audio(run);
        return failure;
      }
    }
    if (run.skipped != nullptr && in_ranges(*run.skipped, song.form_offset)) continue;
    if (batch.progress != nullptr) batch.progress->count_song();
    ++batch.totals.songs_met;
    SongRecord record;
    record.source = run.source.path;
    record.archive = run.in.archive;
    record.member = run.in.member;
    record.index = number++;
    record.song = song;
    record.tells_format = batch.settings.tells_format;
    const RunTotals before = batch.totals;
    if (Failure failure = handle_song(run, scanner, record)) {
      queue_held_audio(run);
      return failure;
    }
    // Each song once: written where any of its files was (its .xmi, .mid or audio), kept where
    // every one was there already.
    if ((batch.settings.list && !record.changed) ||
        batch.totals.files_written > before.files_written) {
      ++batch.totals.songs;
      ++batch.totals.songs_of_format[static_cast<int>(song.format)];
    } else if (batch.totals.files_kept > before.files_kept) {
      ++batch.totals.songs_kept;
    }
  }
}

// The folders along a member's folder path, whose parts are between '/'.
std::vector<std::string> member_folders(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t end; (end = path.find('/', start)) != std::string::npos; start = end + 1) {
    if (end > start) names.push_back(path.substr(start, end - start));
  }
  if (start < path.size()) names.push_back(path.substr(start));
  return names;
}

// Each member of an archive, or a compressed stream's bytes, searched as a source of its own.
class MemberRun : public MemberVisitor {
 public:
  MemberRun(Run& batch, const Source& source) : batch_(batch), source_(source) {}
  // The last member's lines, once the walk is over.
  ~MemberRun() override { batch_.lines.release_json(false); }
  MemberRun(const MemberRun&) = delete;
  MemberRun& operator=(const MemberRun&) = delete;

  Failure search(const Member& member, ByteStream& bytes) override {
    const std::string folder = member.folder.empty() || source_.output_folder.empty()
                                   ? source_.output_folder + member.folder
                                   : source_.output_folder + "/" + member.folder;
    // A compressed stream's songs, or a pipe's, are the source's own: named by its path.
    Source as_source{member.inside ? member.name : source_.path, member.named_after, folder, -1};
    as_source.album = source_.album;  // the archive's, or the folder's it was found in
    ArchivePlace in{&bytes, std::nullopt, member.inside};
    if (member.inside) in.archive = source_.path;
    SourceRun run(batch_, as_source, member.name, std::move(in));
    if (member.inside) batch_.totals.members_met = true;
    if (!member.folder.empty()) {
      // Made below the source's output folder without following links: a link already there
      // leads nowhere.
      run.folder_base = source_.output_folder.empty() ? "." : source_.output_folder;
      run.folder_below = member_folders(member.folder);
    }
    // Each member of an archive is headed by its name, as a source of its own would be.
    LinePrinter& lines = batch_.lines;
    // The last member's lines, its check passed; this one's held until its check is told.
    lines.release_json(false);
    lines.hold_json();
    const PartHead head(
        lines, member.inside && !lines.quiet() && !lines.json() ? &as_source.path : nullptr);
    Failure failure = extract_songs(run, -1, -1);
    numbered_ = run.numbered;
    // Read, as a file of a folder given with -r would be, unless it failed as a source of its own.
    if (member.inside && failure.kind != RunFailure::kReadFailed &&
        failure.kind != RunFailure::kSongFilesTaken && !run.folder_failed) {
      ++batch_.totals.sources_read;
    }
    // Refused as a source of its own would be, or its folder can't be made where a file, a
    // name too long or another member's song file stands: the archive's other members are
    // still done.
    if (member.inside && (failure.kind == RunFailure::kSongFilesTaken || run.folder_failed)) {
      if (run.folder_failed) {
        const std::string reason =
            failure.detail.empty() ? platform::error_text(failure.error) : failure.detail;
        failure.detail = reason + "; " + member.name + " passed over";
      }
      member_failed(failure);
      failure = {};
    }
    if (batch_.progress != nullptr) batch_.progress->next_source();
    return failure;
  }

  Failure search_after(const Member& place, ByteStream& bytes, int64_t offset) override {
    // Its lines follow the stream's, under the source's name, its songs numbered on from the
    // stream's, as a file's own bytes are.
    batch_.lines.release_json(false);
    SourceRun run(batch_, source_, place.name, ArchivePlace{&bytes, std::nullopt, std::nullopt});
    run.numbered = numbered_;
    run.first_offset = offset;
    LinePrinter& lines = batch_.lines;
    Failure failure;
    {
      const PartHead head(lines, !lines.quiet() && !lines.json() ? &source_.path : nullptr);
      failure = extract_songs(run, -1, -1);
    }
    numbered_ = run.numbered;
    if (batch_.progress != nullptr) batch_.progress->next_source();
    return failure;
  }

  // How many songs the last member or stream searched numbered.
  uint64_t numbered() const { return numbered_; }

  void member_noted(const std::string& name, const std::string& what) override {
    batch_.lines.tell("sngcut: " + printable(name) + ": " + what + ", not searched\n");
  }

  void member_damaged(const Failure& failure) override {
    batch_.lines.release_json(true);
    member_failed(failure);
  }

  void member_failed(const Failure& failure) override {
    // A member not searched is an archive's; a stream's own read failure is not.
    if (failure.kind == RunFailure::kNotSearched) batch_.totals.members_met = true;
    batch_.lines.release_json(false);
    batch_.lines.tell(message_for(failure));
    ++batch_.totals.sources_failed;
  }

 private:
  Run& batch_;
  const Source& source_;
  uint64_t numbered_ = 0;
};

// A source that comes once (standard input, a pipe), read as an archive, a compressed stream or
// its bytes as they are, as libarchive tells from its first bytes.
Failure run_over_stream(Run& batch, const Source& source, const std::string& name,
                        FileHandle file) {
  Member place;
  place.name = name;
  place.named_after = source.named_after;
  MemberRun members(batch, source);
  return walk_stream(batch.disk, file, place, source.stream != StreamPolicy::kUnpackNoMembers,
                     members);
}

// Opens a source that a walk found, through its folders, only if it is still the regular file
// listed: a file swapped for a pipe, a device or a symbolic link since, or for another file, is
// passed over.
Failure open_found_source(SourceRun& run, FileHandle* file, int64_t* size) {
  FileIdentity identity;
  Failure failure = open_place(run.batch.disk, place_of(run.source), file, &identity, size);
  failure.file = run.source_name;
  return failure;
}

// An archive's own bytes, those of no member (a self-extractor's program, data after its end),
// searched as a file of its own: the songs in `taken` were its members'. A compressed stream's
// own bytes (after its end) are numbered on from its songs, whose names they share.
Failure run_over_own_bytes(Run& batch, const Source& source, const std::vector<ByteRange>& taken,
                           uint64_t first_number) {
  Source own = source;
  // An archive's are named after the file as it is: "SETUP.EXE" gives SETUP000.xmi.
  if (source.kind == SourceKind::kArchive) {
    own.named_after = last_path_name(source.path, platform::kFolderSeparators);
  }
  SourceRun run(batch, own, source.path);
  run.skipped = &taken;
  run.numbered = first_number;
  FileHandle file;
  int64_t size;
  if (Failure failure = open_found_source(run, &file, &size)) return failure;
  LinePrinter& lines = batch.lines;
  Failure failure;
  {
    const PartHead head(lines, !lines.quiet() && !lines.json() ? &own.path : nullptr);
    failure = extract_songs(run, file, size);
  }
  batch.disk.close(file);
  return failure;
}

}  // namespace

Failure run_over_source(Run& batch, const Source& source) {
  if (source.failure) return source.failure;
  if (source.kind != SourceKind::kPlain) {
    MemberRun members(batch, source);
    Coverage coverage;
    const Failure failure = walk_source(batch.disk, place_of(source), members, &coverage);
    if (failure || !coverage.known || !has_bytes_outside(coverage.taken, coverage.size)) {
      return failure;
    }
    return run_over_own_bytes(batch, source, coverage.taken,
                              source.kind == SourceKind::kArchive ? 0 : members.numbered());
  }
  const bool standard_input = source.path == "-";
  SourceRun run(batch, source, standard_input ? "standard input" : source.path);
  Disk& disk = batch.disk;
  FileHandle file;
  int64_t size;
  if (!source.names_below.empty()) {
    if (Failure failure = open_found_source(run, &file, &size)) return failure;
    const Failure failure = extract_songs(run, file, size);
    disk.close(file);
    return failure;
  }
  const OpenedFile opened =
      standard_input ? disk.open_standard_input() : disk.open_source(source.path);
  if (!opened.ok()) {
    Failure failure{RunFailure::kCantOpenSource, run.source_name, opened.error};
    if (!standard_input && disk.look(source.path, Links::kFollow).is_folder()) {
      failure.detail = "is a folder; -r searches the files below it";
    }
    return failure;
  }
  file = opened.file;
  size = opened.size;
  batch.sources.add(opened.identity, source.path);  // standard input's file too
  const bool once = standard_input || size < 0;
  const Failure failure = once && source.stream != StreamPolicy::kAsBytes
                              ? run_over_stream(batch, source, run.source_name, file)
                              : extract_songs(run, file, once ? -1 : size);
  disk.close(file);
  return failure;
}

}  // namespace sngcut
