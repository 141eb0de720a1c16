// Each source opened where it is, as the plan found it, and handed to a scanner with its songs'
// run; an archive's members each searched as a source of their own.
#include "cli/source_opening.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "archive/archive_source.h"
#include "cli/archive_plan.h"
#include "cli/disk_source.h"
#include "cli/song_writers.h"
#include "find/scan_choice.h"
#include "find/scanner.h"
#include "platform/interrupt.h"

namespace sngcut {

namespace {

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

// The passes over the source: every song longer than the minimum is reported and written.
// `size` as make_scanner() takes it.
Failure extract_songs(Run& run, FileHandle source, int64_t size) {
  Batch& batch = run.batch;
  DiskSource file_reader(batch.disk, source, size);
  std::optional<MemberReader> member_reader;
  if (run.in.stream != nullptr) member_reader.emplace(*run.in.stream);
  SourceReader& reader = member_reader ? static_cast<SourceReader&>(*member_reader) : file_reader;
  std::unique_ptr<SongScanner> chosen;
  {
    // Workers start with the handled signals blocked, which they keep: a signal goes to this
    // thread, which alone makes and removes files.
    const InterruptBlock block;
    chosen = make_scanner(reader, batch.scan);
  }
  SongScanner& scanner = *chosen;
  scanner.set_observer(batch.progress);
  // What the minimum held back is counted however the search ends.
  struct HeldBack {
    const SongScanner& scanner;
    RunTotals& totals;
    ~HeldBack() { totals.songs_held_back += scanner.held_back(); }
  } const held_back{scanner, batch.totals};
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
    if (batch.progress != nullptr) batch.progress->count_song();
    ++batch.totals.songs_met;
    SongRecord record;
    record.source = run.source.path;
    record.archive = run.in.archive;
    record.member = run.in.member;
    record.index = number;
    record.song = song;
    if (Failure failure = handle_song(run, scanner, record)) return failure;
    if ((batch.options.list && !record.changed) || record.file) ++batch.totals.songs;
  }
}

// Each member of an archive, or a compressed stream's bytes, searched as a source of its own.
class MemberRun : public MemberVisitor {
 public:
  MemberRun(Batch& batch, const Source& source) : batch_(batch), source_(source) {}

  Failure search(const Member& member, ByteStream& bytes) override {
    const std::string folder = member.folder.empty() || source_.output_folder.empty()
                                   ? source_.output_folder + member.folder
                                   : source_.output_folder + "/" + member.folder;
    const Source as_source{member.name, member.named_after, folder, -1};
    ArchivePlace in{&bytes, std::nullopt, member.inside};
    if (member.inside) in.archive = source_.path;
    Run run(batch_, as_source, member.name, std::move(in));
    // Each member of an archive is headed by its name, as a source of its own would be.
    LinePrinter& lines = batch_.lines;
    const std::string* unheaded = lines.next_head();
    if (member.inside && !lines.quiet() && !lines.json()) lines.head_next(&as_source.path);
    Failure failure = extract_songs(run, -1, -1);
    // Read, as a file of a folder given with -r would be, unless it failed as a source of its own.
    if (failure.kind != RunFailure::kReadFailed && failure.kind != RunFailure::kSongFilesTaken) {
      ++batch_.totals.sources_read;
    }
    if (member.inside && failure.kind == RunFailure::kSongFilesTaken) {
      // Refused as a source of its own would be; the archive's other members are still done.
      member_failed(failure);
      failure = {};
    }
    if (lines.next_head() == &as_source.path) lines.head_next(unheaded);
    if (batch_.progress != nullptr) batch_.progress->next_source();
    return failure;
  }

  void member_failed(const Failure& failure) override {
    batch_.lines.tell(message_for(failure));
    ++batch_.totals.sources_failed;
  }

 private:
  Batch& batch_;
  const Source& source_;
};

// Opens a source that a walk found, through its folders, only if it is still the regular file
// listed: a file swapped for a pipe, a device or a symbolic link since, or for another file, is
// passed over.
Failure open_found_source(Run& run, FileHandle* file, int64_t* size) {
  FileIdentity identity;
  Failure failure = open_place(run.batch.disk, place_of(run.source), file, &identity, size);
  failure.file = run.source_name;
  return failure;
}

}  // namespace

Failure run_over_source(Batch& batch, const Source& source) {
  if (source.failure) return source.failure;
  if (source.kind != SourceKind::kPlain) {
    MemberRun members(batch, source);
    return walk_source(batch.disk, place_of(source), members);
  }
  const bool standard_input = source.path == "-";
  Run run(batch, source, standard_input ? "standard input" : source.path);
  Disk& disk = batch.disk;
  FileHandle file;
  int64_t size;
  if (!source.names_below.empty()) {
    if (Failure failure = open_found_source(run, &file, &size)) return failure;
    const Failure failure = extract_songs(run, file, size);
    disk.close(file);
    return failure;
  }
  FileIdentity identity;
  const bool opened = standard_input ? disk.open_standard_input(&file, &identity, &size)
                                     : disk.open_source(source.path, &file, &identity, &size);
  if (!opened) {
    Failure failure{RunFailure::kCantOpenSource, run.source_name, disk.last_error()};
    if (!standard_input && disk.is_folder(source.path)) {
      failure.detail = "is a folder; -r searches the files below it";
    }
    return failure;
  }
  batch.sources.add(identity, source.path);  // standard input's file too
  const Failure failure = extract_songs(run, file, standard_input ? -1 : size);
  disk.close(file);
  return failure;
}

}  // namespace sngcut
