// The walk over an archive's members: each member's bytes told apart as a nested archive, a
// compressed stream or plain bytes, and handed to the visitor as they are decompressed.
#include "archive/member_walker.h"

#include <archive_entry.h>

#include <cstring>
#include <utility>

#include "archive/entry_stream.h"
#include "archive/lzma_decoder.h"
#include "archive/sevenzip_header.h"
#include "archive/spill_input.h"
#include "archive_rules/archive_signature.h"
#include "archive_rules/dictionary_size.h"
#include "archive_rules/member_name.h"
#include "archive_rules/member_path.h"

namespace sngcut {

namespace {

// Where a member is: its name, path inside the source and folder below the source's.
Member inner(const Member& outer, const std::string& path) {
  Member member;
  member.name = outer.name + "/" + path;
  member.inside = outer.inside ? *outer.inside + "/" + path : path;
  member.named_after = path;
  member.folder = outer.folder.empty() ? path : outer.folder + "/" + path;
  return member;
}

Failure too_deep(const Member& member) {
  return not_searched(member.name, "an archive nested more than " +
                                       std::to_string(kMaxArchiveDepth) + " deep; passed over");
}

// The failure of a member searched only as far as libarchive could read it.
Failure damaged(const std::string& name, const std::string& reason) {
  return {RunFailure::kReadFailed, name, 0, reason + "; its songs may be damaged"};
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

}  // namespace

bool is_7z(const std::vector<uint8_t>& start) {
  static const uint8_t kSignature[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  return start.size() >= sizeof kSignature &&
         std::memcmp(start.data(), kSignature, sizeof kSignature) == 0;
}

Failure not_searched(const std::string& name, const std::string& reason) {
  return {RunFailure::kNotSearched, name, 0, reason};
}

std::string unreadable(archive* a) {
  const char* why = archive_error_string(a);
  return std::string(why != nullptr ? why : "cut short or damaged") +
         ": not readable as the archive or compressed stream it begins as";
}

Failure Walker::walk(const OpenedSession& opened, const Member& place, int depth) {
  if (depth == 1 && !archives_) {
    return {RunFailure::kNotSearched, place.name, 0, "is an archive", Unsearched::kArchiveMembers};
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

Failure Walker::contents(GzipCheckedInput& input, const Member& place, int depth, ByteStream* plain,
                         const MemberBytes* source) {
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

Failure Walker::piped(MemberBytes& bytes, const Member& place) {
  MemberStart start(bytes);
  const std::vector<uint8_t>& first = start.peek(kPipeSignatureSpan);
  if (has_archive_signature(first.data(), first.size())) return nested(start, place, 0);
  ReplayStream plain(start);
  return search(place, plain, start.member());
}

Failure Walker::search(const Member& member, ByteStream& bytes, const MemberBytes& source,
                       int64_t after) {
  Failure failure =
      after < 0 ? visitor_.search(member, bytes) : visitor_.search_after(member, bytes, after);
  if (failure.kind == RunFailure::kReadFailed) {
    visitor_.member_failed(failure);
    return {};
  }
  if (!failure && source.damaged()) visitor_.member_damaged(damaged(member.name, source.error()));
  return failure;
}

Failure Walker::searched_plain(const Member& member, ByteStream& bytes, const MemberBytes& source,
                               archive* a) {
  const std::string why = unreadable(a) + ", searched as plain bytes";
  Failure failure = search(member, bytes, source);
  if (!failure) visitor_.member_failed({RunFailure::kReadFailed, member.name, 0, why});
  return failure;
}

Failure Walker::stream(const Member& member, archive* a, GzipCheckedInput& input) {
  EntryStream bytes(a);
  GzipCheckedStream checked(bytes, a, input);
  const Failure failure = search(member, checked, bytes);
  stream_end_ = checked.whole() ? archive_filter_bytes(a, -1) : -1;
  const std::string mismatch = checked.mismatch();
  if (!failure && !mismatch.empty()) visitor_.member_damaged(damaged(member.name, mismatch));
  return failure;
}

Failure Walker::compressed(GzipCheckedInput& input, const OpenedSession& opened,
                           const Member& place) {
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

Failure Walker::member(archive* a, archive_entry* entry, const Member& place, int depth,
                       bool* stop) {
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
    visitor_.member_failed(
        not_searched(member.name, "is encrypted; not read (unpack it with its passphrase first)"));
    return {};
  }
  EntryStream bytes(a, archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1);
  MemberStart start(bytes);
  Failure failure = nested(start, member, depth);
  *stop = bytes.fatal();
  return failure;
}

Failure Walker::nested(MemberStart& start, const Member& member, int depth) {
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
        member.name, "can't be told from an archive: " + error_of(opened.get()) + "; passed over"));
    return {};
  }
  ReplayStream bytes(start);
  if (signed_as_archive) return searched_plain(member, bytes, start.member(), opened.get());
  return search(member, bytes, start.member());
}

Failure Walker::after_stream(GzipCheckedInput& input, MemberStart& start, const Member& place) {
  std::vector<uint8_t> held;
  if (stream_end_ <= 0 || !input.check().handed_after(stream_end_, &held)) return {};
  AfterStream after(std::move(held), start);
  return search(place, after, start.member(), stream_end_);
}

Failure Walker::spilled(MemberStart& start, const Member& member, int depth) {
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

}  // namespace sngcut
