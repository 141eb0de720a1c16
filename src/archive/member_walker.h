// The walk over an archive's members with libarchive, through nested archives read from their
// outer member's bytes as they are decompressed, so that nothing is ever held whole; a nested
// 7z spilled to a temporary file, as 7z must seek.
#pragma once

#include <archive.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "archive/byte_stream.h"
#include "archive/gzip_check.h"
#include "archive/libarchive_session.h"
#include "archive/member_start.h"
#include "failure/failure.h"
#include "platform/disk.h"

namespace sngcut {

// Whether bytes begin as a 7z archive, which libarchive must seek in.
bool is_7z(const std::vector<uint8_t>& start);

// The failure of a member that was not searched, for `reason`.
Failure not_searched(const std::string& name, const std::string& reason);

// Why bytes whose start says archive or compressed stream were not read as one: cut short,
// damaged, or a kind libarchive does not read (encrypted headers).
std::string unreadable(archive* a);

// One walk over a source's members, told to `visitor`; without `archives`, an outer archive is
// refused before any member is read.
class Walker {
 public:
  Walker(Disk& disk, MemberVisitor& visitor, bool archives = true)
      : disk_(disk), visitor_(visitor), archives_(archives) {}

  // The members of the archive whose first header `opened` has read, at `depth`.
  Failure walk(const OpenedSession& opened, const Member& place, int depth);

  // The source's bytes as `place`: an archive's members or a compressed stream's bytes. Bytes
  // that libarchive reads as neither are damaged: named, and searched as they are where
  // `plain` holds them (from their first byte; `source` tells their own damage).
  Failure contents(GzipCheckedInput& input, const Member& place, int depth,
                   ByteStream* plain = nullptr, const MemberBytes* source = nullptr);

  // libarchive's format of the outer file (its base: ARCHIVE_FORMAT_ZIP, say).
  int outer_format() const { return outer_format_; }
  // Where the last stream read whole ended in its compressed bytes, or -1.
  int64_t stream_end() const { return stream_end_; }

  // A source's bytes that come once (a pipe's), as a member's: kept while libarchive looks.
  // Bytes that begin as no archive are searched as they come, held no longer than a tar's
  // signature takes to tell, that a slow pipe's songs are written as their bytes arrive.
  Failure piped(MemberBytes& bytes, const Member& place);

 private:
  // A member's search, and its damage reported: the songs of the bytes read are kept.
  // With `after`, they are a pipe's after its stream, that far in.
  Failure search(const Member& member, ByteStream& bytes, const MemberBytes& source,
                 int64_t after = -1);

  // A member whose start says archive or compressed stream but which libarchive (`a`) could
  // not read as one: its bytes searched as they are, and it named.
  Failure searched_plain(const Member& member, ByteStream& bytes, const MemberBytes& source,
                         archive* a);

  // The one stream's search, and a gzip trailer that disagrees with its bytes told as the
  // damage it is: libarchive doesn't check it.
  Failure stream(const Member& member, archive* a, GzipCheckedInput& input);

  // The one stream of a compressed source, decompressed.
  Failure compressed(GzipCheckedInput& input, const OpenedSession& opened, const Member& place);

  Failure member(archive* a, archive_entry* entry, const Member& place, int depth, bool* stop);

  // The member's bytes: a nested archive's members, a compressed stream's decompressed
  // bytes, or the bytes as they are.
  Failure nested(MemberStart& start, const Member& member, int depth);

  // A pipe's bytes after its compressed stream's end, which a file's search finds as its own.
  Failure after_stream(GzipCheckedInput& input, MemberStart& start, const Member& place);

  // A 7z member, copied to a temporary file that libarchive can seek in.
  // The depth is checked first, that a 7z too deep costs no temporary space, and the copy is
  // bounded, that a small archive can't fill the disk with a huge one.
  Failure spilled(MemberStart& start, const Member& member, int depth);

  Disk& disk_;  // where a member that must be spilled goes
  MemberVisitor& visitor_;
  bool archives_;            // whether an outer archive's members are wanted
  int outer_format_ = 0;     // libarchive's format of the outer file, its base
  int64_t stream_end_ = -1;  // where the last stream read whole ended in its compressed bytes
};

}  // namespace sngcut
