// Sources that are archives or compressed streams: what a source is, and the walk over an
// archive's members (through nested archives), each handed on as a stream of its bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/byte_stream.h"
#include "archive/source_place.h"
#include "archive_rules/zip_layout.h"
#include "failure/failure.h"
#include "platform/disk.h"

namespace sngcut {

enum class SourceKind {
  kPlain,       // searched as its bytes are
  kArchive,     // a folder of its members
  kCompressed,  // one compressed stream, searched decompressed
  kUnreadable,  // an archive or compressed stream, in a build that reads none
};

// An archive's member, or a compressed stream's decompressed bytes, as a source of its own.
struct Member {
  std::string name;                   // as messages name it: ARCHIVE/MEMBER/...
  std::optional<std::string> inside;  // its path inside the source; none for a compressed stream
  std::string named_after;            // the path its song files take their name from
  std::string folder;                 // its songs' folder below the source's; "" for that one
};

// What the walk does with the members it finds.
class MemberVisitor {
 public:
  virtual ~MemberVisitor() = default;
  // Searches the member's bytes. A member damaged part way (a bad CRC, cut short) ends where
  // the damage is, as if whole, and the walk tells the damage after its search. A failure of
  // kind kReadFailed is the member's own (with the reason in `bytes.error()`): the walk tells
  // it with member_failed() and goes on. Any other failure ends the walk and is handed back.
  virtual Failure search(const Member& member, ByteStream& bytes) = 0;
  // A member that was not searched, or whose bytes ended in damage, and why: a failure of the
  // run.
  virtual void member_failed(const Failure& failure) = 0;
  // The member just searched failed its check at its end (a bad CRC): its songs were kept, and
  // any of them may be damaged, since the check can't say where.
  virtual void member_damaged(const Failure& failure) { member_failed(failure); }
  // Searches the bytes of a pipe after its compressed stream's end, as the source's own: they
  // begin `offset` bytes into the pipe, where its songs are said to be. As search() fails.
  virtual Failure search_after(const Member& place, ByteStream& bytes, int64_t offset) = 0;
  // A member of no bytes of its own to search (a symbolic link, a device), named so that
  // nothing is passed over unsaid: `what` it is. No failure: nothing of it is lost.
  virtual void member_noted(const std::string& name, const std::string& what) = 0;
};

// The bytes of a source that its members or its compressed stream take; the rest (a
// self-extractor's program in front, data after the end) is the file's own.
struct Coverage {
  bool known = false;            // whether the format tells which bytes are a member's
  std::vector<ByteRange> taken;  // sorted by where they begin
  int64_t size = -1;             // the file's
};

// Whether this build reads archives.
bool reads_archives();

// What a file is, and why that could not be told.
struct Classified {
  SourceKind kind = SourceKind::kPlain;
  RunFailure failure = RunFailure::kNone;     // kCantOpenSource, kReadFailed or kNotSearched
  int error = 0;                              // the system's code for why
  std::string detail = {};                    // the reason, where it is not the system's
  Unsearched unsearched = Unsearched::kNone;  // what a search of its bytes would add
};

// What a file that could not be opened is taken for: one no longer the file -r listed is
// searched as plain bytes, and the run says what it became when it opens it; otherwise the
// failure is the source's.
inline Classified classified_unopened(const Failure& failure) {
  if (!failure.detail.empty()) return {};
  return {SourceKind::kPlain, RunFailure::kCantOpenSource, failure.error};
}

// What `path` is, from its first bytes; a file that is not regular (a pipe, a device) is
// kPlain, unread. A file whose first bytes say archive or compressed stream but that libarchive
// can't read (cut short, damaged, encrypted headers) is not searched (kNotSearched, with
// libarchive's reason): --raw searches its bytes.
Classified classify_source(Disk& disk, const SourcePlace& place);

// Hands each file member of the archive at `path` (a member of no type too, and a hard link
// that carries the data), or the decompressed bytes of a compressed stream, to `visitor`, in
// the order they are held, named in UTF-8. Links, devices and folders have no bytes to search;
// members whose path would lead out of the output folder, and archives nested deeper than
// kMaxArchiveDepth, are passed over, each with a failure. The failure handed back is the one
// that ends the run, or none.
//
// Into `coverage`, where given: which bytes of the file its members' stored data (a ZIP's) or
// its one compressed stream take, so that the rest can be searched as the file's own.
Failure walk_source(Disk& disk, const SourcePlace& place, MemberVisitor& visitor,
                    Coverage* coverage = nullptr);

// Reads `file`, a source that can't be read twice (standard input, a pipe), as walk_source()
// reads a file: its first bytes held while libarchive tells what they are, then an archive's
// members or a compressed stream's bytes handed to `visitor`, or else its bytes as they are,
// as `place`. Where `archives` is false (its members' songs have nowhere to go) an archive is
// refused before any member is read (kNotSearched, Unsearched::kArchiveMembers).
Failure walk_stream(Disk& disk, FileHandle file, const Member& place, bool archives,
                    MemberVisitor& visitor);

// The most archives in a member's path, counting the outer one.
constexpr int kMaxArchiveDepth = 4;

}  // namespace sngcut
