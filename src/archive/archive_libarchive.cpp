// Archives and compressed streams read with libarchive, the build's entry points: a source's
// kind from libarchive's own bidding, the walk over a file's members, and over a pipe's.
#include <archive.h>

#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "archive/libarchive_inputs.h"
#include "archive/libarchive_session.h"
#include "archive/lzma_decoder.h"
#include "archive/member_walker.h"
#include "archive/sevenzip_header.h"
#include "archive_rules/archive_signature.h"
#include "archive_rules/dictionary_size.h"
#include "archive_rules/zip_layout.h"
#include "platform/utf8_locale.h"

namespace sngcut {

bool reads_archives() {
  return true;
}

Classified classify_source(Disk& disk, const SourcePlace& place) {
  OpenedInput opened;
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
      classified = {SourceKind::kPlain, RunFailure::kNotSearched, 0, too_large + "; not searched",
                    Unsearched::kWholeSource};
    } else if (classified.kind == SourceKind::kPlain &&
               has_archive_signature(start.data(), start.size())) {
      classified = {SourceKind::kPlain, RunFailure::kNotSearched, 0,
                    unreadable(session.get()) + "; not searched", Unsearched::kWholeSource};
    }
  }
  disk.close(opened.file);
  return classified;
}

Failure walk_source(Disk& disk, const SourcePlace& where, MemberVisitor& visitor,
                    Coverage* coverage) {
  const std::string& path = where.path;
  OpenedInput opened;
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
        visitor.member_failed({RunFailure::kNotSearched, path, 0,
                               "its ZIP directory can't be followed: the bytes outside its "
                               "members are not searched",
                               Unsearched::kOutsideMembers});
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
