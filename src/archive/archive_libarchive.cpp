// Archives and compressed streams read with libarchive: a source's kind from libarchive's own
// bidding, and the walk over its members, nested archives read from their outer member's bytes
// as they are decompressed, so that nothing is ever held whole.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "archive/archive_source.h"
#include "archive/entry_stream.h"
#include "archive/gzip_check.h"
#include "archive/libarchive_session.h"
#include "archive/lzma_decoder.h"
#include "archive/member_start.h"
#include "archive/sevenzip_header.h"
#include "archive/spill_input.h"
#include "archive_rules/archive_signature.h"
#include "archive_rules/dictionary_size.h"
#include "archive_rules/member_name.h"
#include "archive_rules/member_path.h"
#include "platform/platform.h"
#include "platform/utf8_locale.h"

namespace sngcut {

namespace {

// A regular file, read through the Disk at any offset.
class FileInput : public Input {
 public:
  FileInput(Disk& disk, FileHandle file, int64_t size)
      : disk_(disk), file_(file), size_(size), block_(new uint8_t[kBlockSize]) {}
  la_ssize_t read(archive* archive, const void** block) override {
    int error = 0;
    const int64_t count = disk_.read_at(file_, block_.get(), kBlockSize, position_, &error);
    if (count < 0) {
      error_ = error;
      archive_set_error(archive, error, "%s", platform::error_text(error).c_str());
      return ARCHIVE_FATAL;
    }
    position_ += count;
    *block = block_.get();
    return static_cast<la_ssize_t>(count);
  }
  la_int64_t seek(la_int64_t offset, int whence) override {
    const la_int64_t target = seek_target(position_, size_, offset, whence);
    if (target < 0) return ARCHIVE_FATAL;
    return position_ = target;
  }
  bool seekable() const override { return size_ >= 0; }
  int64_t size() const { return size_; }
  int error() const { return error_; }  // of the last read that failed, or 0
  bool restart() override {
    position_ = 0;
    return true;
  }

 private:
  Disk& disk_;
  FileHandle file_;
  int64_t size_;
  int64_t position_ = 0;
  int error_ = 0;
  std::unique_ptr<uint8_t[]> block_;
};

// A source read once, in order, through the Disk (standard input, a pipe); a failed read is
// the source's, as a file's is.
class PipeStream : public MemberBytes {
 public:
  PipeStream(Disk& disk, FileHandle file) : disk_(disk), file_(file) {}
  int64_t read(uint8_t* data, size_t size) override {
    if (failed_) return -1;
    int error = 0;
    const int64_t count = disk_.read(file_, data, size, &error);
    if (count >= 0) return count;
    failed_ = true;
    error_ = platform::error_text(error);
    return -1;
  }
  std::string error() const override { return error_; }
  bool damaged() const override { return false; }  // a failed read is the source's failure

 private:
  Disk& disk_;
  FileHandle file_;
  bool failed_ = false;
  std::string error_;
};

bool is_7z(const std::vector<uint8_t>& start) {
  static const uint8_t kSignature[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  return start.size() >= sizeof kSignature &&
         std::memcmp(start.data(), kSignature, sizeof kSignature) == 0;
}

// Where a member is: its name, path inside the source and folder below the source's.
Member inner(const Member& outer, const std::string& path) {
  Member member;
  member.name = outer.name + "/" + path;
  member.inside = outer.inside ? *outer.inside + "/" + path : path;
  member.named_after = path;
  member.folder = outer.folder.empty() ? path : outer.folder + "/" + path;
  return member;
}

// The failure of a member that was not searched, for `reason`.
Failure not_searched(const std::string& name, const std::string& reason) {
  return {RunFailure::kNotSearched, name, 0, reason};
}

Failure too_deep(const Member& member) {
  return not_searched(member.name, "an archive nested more than " +
                                       std::to_string(kMaxArchiveDepth) + " deep; passed over");
}

// The failure of a member searched only as far as libarchive could read it.
Failure damaged(const std::string& name, const std::string& reason) {
  return {RunFailure::kReadFailed, name, 0, reason + "; its songs may be damaged"};
}

// Why bytes whose start says archive or compressed stream were not read as one: cut short,
// damaged, or a kind libarchive does not read (encrypted headers).
std::string unreadable(archive* a) {
  const char* why = archive_error_string(a);
  return std::string(why != nullptr ? why : "cut short or damaged") +
         ": not readable as the archive or compressed stream it begins as";
}

// Whether a member has bytes of its own to search: a file, or one of no type (ar and other
// formats store none); no folder, symbolic link or device. A hard link has them only where
// the archive put the data on it (cpio's newc puts it on a file's last link).
bool has_bytes(archive_entry* entry) {
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
    case AE_IFLNK:
    case AE_IFCHR:
    case AE_IFBLK:
    case AE_IFIFO:
    case AE_IFSOCK:
      return false;
    default:
      break;
  }
  if (archive_entry_hardlink(entry) == nullptr) return true;
  return archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0;
}

// What a member without bytes of its own is, as a message says it; null for a folder (which
// is no member to pass over) and a hard link to a file searched under another name.
const char* kind_without_bytes(archive_entry* entry) {
  switch (archive_entry_filetype(entry)) {
    case AE_IFLNK:
      return "a symbolic link";
    case AE_IFCHR:
    case AE_IFBLK:
      return "a device";
    case AE_IFIFO:
      return "a named pipe";
    case AE_IFSOCK:
      return "a socket";
    default:
      return nullptr;
  }
}

// The member's path in UTF-8, whatever the archive stored it as (UTF-16 in 7z, say), as
// libarchive converts it under the walk's UTF-8 locale; bytes it can't convert escaped; ""
// where there is none.
std::string path_of(archive_entry* entry) {
  if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
  if (const char* raw = archive_entry_pathname(entry)) return escaped_name(raw);
  return "";
}

// The most of a nested 7z copied to a temporary file, as 7z must seek.
constexpr int64_t kMostSpilled = int64_t{4} << 30;

// How much of a pipe is held to tell an archive by its signature: a tar's is 257 bytes in (an
// ISO 9660 image's, 32 KiB in, is not looked for on a pipe).
constexpr size_t kPipeSignatureSpan = 512;

// Headers that fail one after another before an archive is given up.
constexpr int kMostFailedHeaders = 16;

class Walker {
 public:
  Walker(Disk& disk, MemberVisitor& visitor, bool archives = true)
      : disk_(disk), visitor_(visitor), archives_(archives) {}

  // The members of the archive whose first header `opened` has read, at `depth`.
  Failure walk(const OpenedSession& opened, const Member& place, int depth) {
    if (depth == 1 && !archives_) {
      return {RunFailure::kNotSearched, place.name, 0,
              "is an archive: its members' songs need -o DIR (or -n to list them; --raw "
              "searches its bytes as they are)"};
    }
    archive* a = opened.get();
    archive_entry* entry = opened.entry;
    for (int header = opened.header, failures = 0;; header = archive_read_next_header(a, &entry)) {
      if (header == ARCHIVE_EOF) return {};
      if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
        visitor_.member_failed(not_searched(place.name, error_of(a)));
        // Only a header that failed alone leaves the rest to be read, and not forever.
        if (header != ARCHIVE_FAILED || ++failures == kMostFailedHeaders) return {};
        continue;
      }
      failures = 0;
      bool stop = false;
      if (Failure failure = member(a, entry, place, depth, &stop)) return failure;
      if (stop) return {};
    }
  }

  // The source's bytes as `place`: an archive's members or a compressed stream's bytes. Bytes
  // that libarchive reads as neither are damaged: named, and searched as they are where
  // `plain` holds them (from their first byte; `source` tells their own damage).
  Failure contents(GzipCheckedInput& input, const Member& place, int depth,
                   ByteStream* plain = nullptr, const MemberBytes* source = nullptr) {
    const OpenedSession opened = open_first_header(input);
    if (depth == 1) outer_format_ = archive_format(opened.get()) & ARCHIVE_FORMAT_BASE_MASK;
    switch (opened.open ? kind_of(opened) : SourceKind::kPlain) {
      case SourceKind::kArchive:
        return walk(opened, place, depth);
      case SourceKind::kCompressed:
        return compressed(input, opened, place);
      default:
        break;
    }
    if (plain == nullptr || source == nullptr || !input.restart()) {
      visitor_.member_failed(not_searched(place.name, unreadable(opened.get()) + "; passed over"));
      return {};
    }
    return searched_plain(place, *plain, *source, opened.get());
  }

  // libarchive's format of the outer file (its base: ARCHIVE_FORMAT_ZIP, say).
  int outer_format() const { return outer_format_; }
  // Where the last stream read whole ended in its compressed bytes, or -1.
  int64_t stream_end() const { return stream_end_; }

  // A source's bytes that come once (a pipe's), as a member's: kept while libarchive looks.
  // Bytes that begin as no archive are searched as they come, held no longer than a tar's
  // signature takes to tell, that a slow pipe's songs are written as their bytes arrive.
  Failure piped(MemberBytes& bytes, const Member& place) {
    MemberStart start(bytes);
    const std::vector<uint8_t>& first = start.peek(kPipeSignatureSpan);
    if (has_archive_signature(first.data(), first.size())) return nested(start, place, 0);
    ReplayStream plain(start);
    return search(place, plain, start.member());
  }

 private:
  // A member's search, and its damage reported: the songs of the bytes read are kept.
  // With `after`, they are a pipe's after its stream, that far in.
  Failure search(const Member& member, ByteStream& bytes, const MemberBytes& source,
                 int64_t after = -1) {
    Failure failure =
        after < 0 ? visitor_.search(member, bytes) : visitor_.search_after(member, bytes, after);
    if (failure.kind == RunFailure::kReadFailed) {
      visitor_.member_failed(failure);
      return {};
    }
    if (!failure && source.damaged()) visitor_.member_damaged(damaged(member.name, source.error()));
    return failure;
  }

  // A member whose start says archive or compressed stream but which libarchive (`a`) could
  // not read as one: its bytes searched as they are, and it named.
  Failure searched_plain(const Member& member, ByteStream& bytes, const MemberBytes& source,
                         archive* a) {
    const std::string why = unreadable(a) + ", searched as plain bytes";
    Failure failure = search(member, bytes, source);
    if (!failure) visitor_.member_failed({RunFailure::kReadFailed, member.name, 0, why});
    return failure;
  }

  // The one stream's search, and a gzip trailer that disagrees with its bytes told as the
  // damage it is: libarchive doesn't check it.
  Failure stream(const Member& member, archive* a, GzipCheckedInput& input) {
    EntryStream bytes(a);
    GzipCheckedStream checked(bytes, a, input);
    const Failure failure = search(member, checked, bytes);
    stream_end_ = checked.whole() ? archive_filter_bytes(a, -1) : -1;
    const std::string mismatch = checked.mismatch();
    if (!failure && !mismatch.empty()) visitor_.member_damaged(damaged(member.name, mismatch));
    return failure;
  }

  // The one stream of a compressed source, decompressed.
  Failure compressed(GzipCheckedInput& input, const OpenedSession& opened, const Member& place) {
    Member member = place;
    member.named_after = without_compression_suffix(place.named_after);
    if (opened.header == ARCHIVE_OK || opened.header == ARCHIVE_WARN) {
      input.stop_keeping();
      return stream(member, opened.get(), input);
    }
    // Decompressed, it began as an empty tar: read it again as the one stream it is.
    if (input.restart()) {
      const OpenedSession raw = open_first_header(input, true);
      if (raw.header == ARCHIVE_OK) return stream(member, raw.get(), input);
      visitor_.member_failed(not_searched(member.name, unreadable(raw.get()) + "; passed over"));
      return {};
    }
    visitor_.member_failed(
        not_searched(member.name, "can't be read again from its start; passed over"));
    return {};
  }

  Failure member(archive* a, archive_entry* entry, const Member& place, int depth, bool* stop) {
    // Folders, links, devices: nothing of theirs is searched, and nothing made for them; all
    // but a folder are named.
    if (!has_bytes(entry)) {
      const char* kind = kind_without_bytes(entry);
      if (kind != nullptr) visitor_.member_noted(place.name + "/" + path_of(entry), kind);
      return {};
    }
    const std::string given = path_of(entry);
    const MemberPath path = check_member_path(given);
    if (!path.safe) {
      visitor_.member_failed(not_searched(place.name + "/" + given, path.reason + "; passed over"));
      return {};
    }
    const Member member = inner(place, path.path);
    // No passphrase is asked for: an encrypted member's bytes are not read at all, rather than
    // searched as far as libarchive gets and called damaged.
    if (archive_entry_is_data_encrypted(entry) > 0) {
      visitor_.member_failed(not_searched(
          member.name, "is encrypted; not read (unpack it with its passphrase first)"));
      return {};
    }
    EntryStream bytes(a, archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1);
    MemberStart start(bytes);
    Failure failure = nested(start, member, depth);
    *stop = bytes.fatal();
    return failure;
  }

  // The member's bytes: a nested archive's members, a compressed stream's decompressed
  // bytes, or the bytes as they are.
  Failure nested(MemberStart& start, const Member& member, int depth) {
    const std::vector<uint8_t>& first = start.peek(kSignatureSpan);
    const std::string too_large = dictionary_refusal(
        declared_dictionary(first.data(), first.size(), has_lzma_suffix(member.name)));
    if (!too_large.empty()) {
      visitor_.member_failed(not_searched(member.name, too_large + "; passed over"));
      return {};
    }
    if (is_7z(first)) return spilled(start, member, depth);
    const bool signed_as_archive = has_archive_signature(first.data(), first.size());
    NestedInput member_input(start);
    // A pipe's last bytes are kept, that those read past its stream's end are searched.
    GzipCheckedInput input(member_input, depth == 0);
    const OpenedSession opened = open_first_header(input);
    switch (kind_of(opened)) {
      case SourceKind::kArchive:
        input.stop_keeping();
        if (depth >= kMaxArchiveDepth) {
          visitor_.member_failed(too_deep(member));
          return {};
        }
        return walk(opened, member, depth + 1);
      case SourceKind::kCompressed: {
        const Failure failure = compressed(input, opened, member);
        return failure || depth > 0 ? failure : after_stream(input, start, member);
      }
      default:
        break;
    }
    if (!input.restart()) {
      visitor_.member_failed(not_searched(
          member.name,
          "can't be told from an archive: " + error_of(opened.get()) + "; passed over"));
      return {};
    }
    ReplayStream bytes(start);
    if (signed_as_archive) return searched_plain(member, bytes, start.member(), opened.get());
    return search(member, bytes, start.member());
  }

  // A pipe's bytes after its compressed stream's end, which a file's search finds as its own.
  Failure after_stream(GzipCheckedInput& input, MemberStart& start, const Member& place) {
    std::vector<uint8_t> held;
    if (stream_end_ <= 0 || !input.check().handed_after(stream_end_, &held)) return {};
    AfterStream after(std::move(held), start);
    return search(place, after, start.member(), stream_end_);
  }

  // A 7z member, copied to a temporary file that libarchive can seek in.
  // The depth is checked first, that a 7z too deep costs no temporary space, and the copy is
  // bounded, that a small archive can't fill the disk with a huge one.
  Failure spilled(MemberStart& start, const Member& member, int depth) {
    if (depth >= kMaxArchiveDepth) {
      visitor_.member_failed(too_deep(member));
      return {};
    }
    start.restart();
    ReplayStream replay(start);
    BoundedStream bytes(replay, kMostSpilled,
                        "a 7z over " + std::to_string(kMostSpilled >> 30) +
                            " GiB, more than is copied to a temporary file to read it (unpack "
                            "the archive that holds it)");
    SpillInput spill(disk_);
    std::string problem = spill.fill(bytes);
    if (problem.empty() && start.member().damaged()) problem = start.member().error();
    if (problem.empty())
      problem = dictionary_refusal(sevenzip_dictionary(spill.reads(), spill.size(), decode_lzma));
    if (!problem.empty()) {
      visitor_.member_failed(not_searched(member.name, problem + "; passed over"));
      return {};
    }
    GzipCheckedInput input(spill);
    return contents(input, member, depth + 1, &spill, &start.member());
  }

  Disk& disk_;  // where a member that must be spilled goes
  MemberVisitor& visitor_;
  bool archives_;            // whether an outer archive's members are wanted
  int outer_format_ = 0;     // libarchive's format of the outer file, its base
  int64_t stream_end_ = -1;  // where the last stream read whole ended in its compressed bytes
};

// The source's file, opened, as a session's input.
struct Opened {
  FileHandle file = -1;
  std::unique_ptr<FileInput> input;
};

Failure open_file(Disk& disk, const SourcePlace& place, Opened* opened) {
  int64_t size;
  FileIdentity identity;
  if (Failure failure = open_place(disk, place, &opened->file, &identity, &size)) return failure;
  // A disk device (a CD drive, a loop device) can be read at any offset, as a file can; a pipe
  // and a character device of no size can't.
  const bool seekable = disk.is_regular_file(opened->file) ||
                        (size > 0 && disk.look(place.path, Links::kFollow).device);
  if (!seekable) size = -1;
  opened->input = std::make_unique<FileInput>(disk, opened->file, size);
  return {};
}

// Reads of `file` at any offset.
ReadAt reads_of(Disk& disk, FileHandle file) {
  return [&disk, file](uint8_t* data, size_t count, int64_t offset) {
    int error = 0;
    return disk.read_at(file, data, count, offset, &error);
  };
}

}  // namespace

bool reads_archives() {
  return true;
}

Classified classify_source(Disk& disk, const SourcePlace& place) {
  Opened opened;
  if (const Failure failure = open_file(disk, place, &opened)) return classified_unopened(failure);
  Classified classified;
  if (opened.input->seekable()) {
    const OpenedSession session = open_first_header(*opened.input);
    classified.kind = kind_of(session);
    std::vector<uint8_t> start;
    int error = opened.input->error();
    if (error != 0 || !read_start(disk, opened.file, kSignatureSpan, &start, &error)) {
      classified = {SourceKind::kPlain, RunFailure::kReadFailed, error};
    } else if (const std::string too_large = dictionary_refusal(
                   is_7z(start) ? sevenzip_dictionary(reads_of(disk, opened.file),
                                                      opened.input->size(), decode_lzma)
                                : declared_dictionary(start.data(), start.size(),
                                                      has_lzma_suffix(place.path)));
               !too_large.empty()) {
      classified = {SourceKind::kPlain, RunFailure::kNotSearched, 0,
                    too_large + "; not searched (--raw searches its bytes)"};
    } else if (classified.kind == SourceKind::kPlain &&
               has_archive_signature(start.data(), start.size())) {
      classified = {SourceKind::kPlain, RunFailure::kNotSearched, 0,
                    unreadable(session.get()) + "; not searched (--raw searches its bytes)"};
    }
  }
  disk.close(opened.file);
  return classified;
}

Failure walk_source(Disk& disk, const SourcePlace& where, MemberVisitor& visitor,
                    Coverage* coverage) {
  const std::string& path = where.path;
  Opened opened;
  if (Failure failure = open_file(disk, where, &opened)) return failure;
  const platform::Utf8Locale names;  // that libarchive converts the members' names to UTF-8
  Member place;
  place.name = path;
  place.named_after = path;
  Walker walker(disk, visitor);
  GzipCheckedInput input(*opened.input);
  const Failure failure = walker.contents(input, place, 1);
  if (coverage != nullptr && !failure) {
    const int64_t size = coverage->size = opened.input->size();
    const ReadAt read = reads_of(disk, opened.file);
    if (walker.outer_format() == ARCHIVE_FORMAT_ZIP) {
      coverage->known = zip_member_ranges(read, size, &coverage->taken);
      // A program in front, data after the end: their songs are not found, and that is said.
      if (!coverage->known) {
        visitor.member_failed(not_searched(
            path,
            "its ZIP directory can't be followed: the bytes outside its members are not "
            "searched (--raw searches all its bytes)"));
      }
    } else if (walker.outer_format() == ARCHIVE_FORMAT_RAW && walker.stream_end() > 0) {
      coverage->known = true;
      coverage->taken = {{0, walker.stream_end()}};
    }
    // Bytes outside that hold no song's start (a tar's padding of zeros, say) are not worth a
    // search of the whole file.
    if (coverage->known && has_bytes_outside(coverage->taken, size) &&
        !form_outside(read, coverage->taken, size)) {
      coverage->taken = {{0, size}};
    }
  }
  disk.close(opened.file);
  return failure;
}

Failure walk_stream(Disk& disk, FileHandle file, const Member& place, bool archives,
                    MemberVisitor& visitor) {
  PipeStream bytes(disk, file);
  const platform::Utf8Locale names;  // that libarchive converts the members' names to UTF-8
  Walker walker(disk, visitor, archives);
  return walker.piped(bytes, place);
}

}  // namespace sngcut
