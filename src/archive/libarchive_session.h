// A libarchive reading session: where its bytes come from (`Input`, behind libarchive's
// callbacks), its opening with every format and filter the tool knows, and what its first
// header says the bytes are. Only the archive reader built with libarchive includes it.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstddef>
#include <memory>
#include <string>

#include "archive/archive_source.h"

namespace sngcut {

// What each read callback hands libarchive.
constexpr size_t kBlockSize = size_t{256} << 10;

// Where a session's bytes come from, as libarchive's callbacks ask for them.
class Input {
 public:
  virtual ~Input() = default;
  // The next block, in `*block`: its size, 0 at the end, -1 on an error, set on `archive`.
  virtual la_ssize_t read(archive* archive, const void** block) = 0;
  // Moves to `offset` from `whence` and says where that is; only where seekable().
  virtual la_int64_t seek(la_int64_t, int) { return ARCHIVE_FATAL; }
  virtual bool seekable() const { return false; }
  // Starts again from the first byte; false where it can't.
  virtual bool restart() = 0;
  // The bytes read so far need not be read again.
  virtual void stop_keeping() {}
};

// Where a seek lands in bytes of `size`, or -1 outside them.
la_int64_t seek_target(la_int64_t position, la_int64_t size, la_int64_t offset, int whence);

struct ArchiveFree {
  void operator()(archive* archive) const { archive_read_free(archive); }
};
using Session = std::unique_ptr<archive, ArchiveFree>;

// A session opened on its input and its first header read.
struct OpenedSession {
  Session session;
  bool open = false;               // whether libarchive took its input at all
  int header = ARCHIVE_FATAL;      // what reading the first header gave; FATAL if unopened
  archive_entry* entry = nullptr;  // that header, where it was read
  archive* get() const { return session.get(); }
};

// Opens a session reading `input` as any of the formats and compressions the tool knows, or as
// one stream ("raw") where it is none of them (or, with `raw_only`, in any case), and reads its
// first header.
OpenedSession open_first_header(Input& input, bool raw_only = false);

// What a session's bytes turned out to be once its first header was read.
SourceKind kind_of(const OpenedSession& opened);

// libarchive's reason for the session's last failure, in its words.
std::string error_of(archive* a);

}  // namespace sngcut
