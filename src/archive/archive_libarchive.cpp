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
#include <vector>

#include "archive/archive_signature.h"
#include "archive/archive_source.h"
#include "archive/member_path.h"
#include "platform/platform.h"

namespace sngcut {

namespace {

// What each read callback hands libarchive.
constexpr size_t kBlockSize = size_t{256} << 10;
// The most bytes kept while libarchive looks at a member to tell what it is, so that a member
// that is none of its formats can still be searched from its first byte.
constexpr size_t kProbeLimit = size_t{8} << 20;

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

la_ssize_t read_callback(archive* archive, void* input, const void** block) {
  return static_cast<Input*>(input)->read(archive, block);
}

la_int64_t seek_callback(archive*, void* input, la_int64_t offset, int whence) {
  return static_cast<Input*>(input)->seek(offset, whence);
}

// Where a seek lands in bytes of `size`, or -1 outside them.
la_int64_t seek_target(la_int64_t position, la_int64_t size, la_int64_t offset, int whence) {
  const la_int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : size;
  const la_int64_t target = from + offset;
  return target < 0 || target > size ? -1 : target;
}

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

// A member's bytes as libarchive decompresses them, handed on block by block, so that the bytes
// before a failure reach the scanner before the failure does.
class EntryStream : public ByteStream {
 public:
  explicit EntryStream(archive* archive) : archive_(archive) {}
  int64_t read(uint8_t* data, size_t size) override {
    if (held_ == 0 && !next_block()) return failed_ ? -1 : 0;
    size_t count = std::min(size, held_);
    if (position_ < block_offset_) {  // a hole in a sparse member: zero bytes
      count = static_cast<size_t>(
          std::min<int64_t>(static_cast<int64_t>(count), block_offset_ - position_));
      std::memset(data, 0, count);
    } else {
      std::memcpy(data, block_, count);
      block_ += count;
      held_ -= count;
      block_offset_ += static_cast<int64_t>(count);
    }
    position_ += static_cast<int64_t>(count);
    return static_cast<int64_t>(count);
  }
  std::string error() const override { return error_; }
  // Whether the archive can't be read on after the last failure.
  bool fatal() const { return fatal_; }

 private:
  // The next block, or false at the end or on a failure.
  bool next_block() {
    if (failed_ || ended_) return false;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
      const int result = archive_read_data_block(archive_, &block, &size, &offset);
      if (result == ARCHIVE_EOF) {
        ended_ = true;
        return false;
      }
      if (result != ARCHIVE_OK) {  // a warning here is damage too: a bad CRC, say
        failed_ = true;
        fatal_ = result == ARCHIVE_FATAL;
        const char* why = archive_error_string(archive_);
        error_ = why != nullptr ? why : "damaged";
        return false;
      }
      if (size == 0) continue;
      block_ = static_cast<const uint8_t*>(block);
      held_ = size;
      block_offset_ = std::max<int64_t>(offset, position_);
      return true;
    }
  }

  archive* archive_;
  const uint8_t* block_ = nullptr;
  size_t held_ = 0;           // bytes of the block not yet handed on
  int64_t block_offset_ = 0;  // the member's offset of block_[0]
  int64_t position_ = 0;      // of the next byte handed on
  std::string error_;
  bool failed_ = false;
  bool ended_ = false;
  bool fatal_ = false;
};

// An outer member's bytes, for a session nested in it, kept from its start while that session
// tells what they are, so that they can be read again from the start if they are no archive.
class MemberInput : public Input, public ByteStream {
 public:
  explicit MemberInput(EntryStream& outer) : outer_(outer), block_(new uint8_t[kBlockSize]) {}

  // The first bytes, at least `size` of them unless the member is shorter (or its read failed).
  const std::vector<uint8_t>& peek(size_t size) {
    while (kept_.size() < size && !failed_) {
      const int64_t count = outer_.read(block_.get(), kBlockSize);
      if (count <= 0) {
        failed_ = count < 0;
        break;
      }
      kept_.insert(kept_.end(), block_.get(), block_.get() + count);
    }
    return kept_;
  }
  void stop_keeping() override {
    keeping_ = false;
    if (handed_ == kept_.size()) {
      kept_.clear();
      handed_ = 0;
    }
  }
  // From the first byte again; false if the bytes read are no longer all kept.
  bool restart() override {
    keeping_ = false;
    handed_ = 0;
    return !overflowed_;
  }

  la_ssize_t read(archive* archive, const void** block) override {
    if (handed_ < kept_.size()) {
      *block = kept_.data() + handed_;
      const size_t count = std::min(kBlockSize, kept_.size() - handed_);
      handed_ += count;
      return static_cast<la_ssize_t>(count);
    }
    if (!keeping_) kept_.clear(), handed_ = 0;
    const int64_t count = outer_.read(block_.get(), kBlockSize);
    if (count < 0) {
      archive_set_error(archive, EIO, "%s", outer_.error().c_str());
      return ARCHIVE_FATAL;
    }
    if (keeping_) {
      if (kept_.size() + static_cast<size_t>(count) > kProbeLimit) {
        overflowed_ = true;
        keeping_ = false;
      } else {
        kept_.insert(kept_.end(), block_.get(), block_.get() + count);
        handed_ = kept_.size();
      }
    }
    *block = block_.get();
    return static_cast<la_ssize_t>(count);
  }

  int64_t read(uint8_t* data, size_t size) override {
    if (handed_ < kept_.size()) {
      const size_t count = std::min(size, kept_.size() - handed_);
      std::memcpy(data, kept_.data() + handed_, count);
      handed_ += count;
      if (handed_ == kept_.size()) kept_.clear(), handed_ = 0;
      return static_cast<int64_t>(count);
    }
    return outer_.read(data, size);
  }
  std::string error() const override { return outer_.error(); }

 private:
  EntryStream& outer_;
  std::unique_ptr<uint8_t[]> block_;
  std::vector<uint8_t> kept_;
  size_t handed_ = 0;  // of kept_, to the session or the stream
  bool keeping_ = true;
  bool overflowed_ = false;
  bool failed_ = false;
};

// A member spilled to a temporary file of the disk's, for a format that must seek (7z) nested
// in another; the file goes with its handle.
class SpillInput : public Input, public ByteStream {
 public:
  explicit SpillInput(Disk& disk) : disk_(disk), block_(new uint8_t[kBlockSize]) {}
  ~SpillInput() override {
    if (open_) disk_.close(file_);
  }
  SpillInput(const SpillInput&) = delete;
  SpillInput& operator=(const SpillInput&) = delete;

  // Copies all of `source` in; the reason it failed, or "".
  std::string fill(ByteStream& source) {
    if (!disk_.create_temporary(&file_, &folder_)) {
      return "no temporary copy can be made in " + folder_ + ": " + failure_text();
    }
    open_ = true;
    for (;;) {
      const int64_t count = source.read(block_.get(), kBlockSize);
      if (count < 0) return source.error();
      if (count == 0) return "";
      if (!disk_.write(file_, block_.get(), static_cast<size_t>(count))) {
        return (DiskWriter::is_out_of_space(disk_.last_error())
                    ? "no room for a temporary copy in "
                    : "its temporary copy can't be written in ") +
               folder_ + ": " + failure_text();
      }
      size_ += count;
    }
  }

  la_ssize_t read(archive* archive, const void** block) override {
    const int64_t count = read(block_.get(), kBlockSize);
    if (count < 0) {
      archive_set_error(archive, EIO, "%s", error().c_str());
      return ARCHIVE_FATAL;
    }
    *block = block_.get();
    return static_cast<la_ssize_t>(count);
  }
  la_int64_t seek(la_int64_t offset, int whence) override {
    const la_int64_t target = seek_target(position_, size_, offset, whence);
    if (target < 0) return ARCHIVE_FATAL;
    return position_ = target;
  }
  bool seekable() const override { return true; }
  bool restart() override { return seek(0, SEEK_SET) == 0; }

  int64_t read(uint8_t* data, size_t size) override {
    const int64_t count = disk_.read_at(file_, data, size, position_, &read_error_);
    if (count > 0) position_ += count;
    return count;
  }
  std::string error() const override {
    return "reading its temporary copy in " + folder_ + ": " + platform::error_text(read_error_);
  }

 private:
  std::string failure_text() const { return platform::error_text(disk_.last_error()); }

  Disk& disk_;
  FileHandle file_ = 0;
  bool open_ = false;
  std::string folder_;
  std::unique_ptr<uint8_t[]> block_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  int read_error_ = 0;
};

struct ArchiveFree {
  void operator()(archive* archive) const { archive_read_free(archive); }
};
using Session = std::unique_ptr<archive, ArchiveFree>;

// A session reading `input` as any of the formats and compressions the tool knows, or as one
// stream ("raw") where it is none of them.
Session open_session(Input& input, bool raw_only) {
  Session session(archive_read_new());
  archive* a = session.get();
  if (!raw_only) {
    for (int (*support)(archive*) :
         {archive_read_support_format_zip, archive_read_support_format_7zip,
          archive_read_support_format_rar, archive_read_support_format_rar5,
          archive_read_support_format_tar, archive_read_support_format_cpio,
          archive_read_support_format_iso9660, archive_read_support_format_cab,
          archive_read_support_format_lha, archive_read_support_format_xar,
          archive_read_support_format_ar}) {
      support(a);
    }
  }
  archive_read_support_format_raw(a);
  for (int (*support)(archive*) :
       {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
        archive_read_support_filter_xz, archive_read_support_filter_lzma,
        archive_read_support_filter_zstd, archive_read_support_filter_lz4}) {
    support(a);
  }
  archive_read_set_callback_data(a, &input);
  archive_read_set_read_callback(a, read_callback);
  if (input.seekable()) archive_read_set_seek_callback(a, seek_callback);
  return session;
}

// What a session's bytes turned out to be once its first header was read (`header` the result
// of that read).
SourceKind kind_of(archive* a, int header) {
  const bool compressed = archive_filter_count(a) > 1;
  if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
    // No header: libarchive reads a start of zero bytes as an empty tar, which is no archive.
    return compressed ? SourceKind::kCompressed : SourceKind::kPlain;
  }
  if (archive_format(a) != ARCHIVE_FORMAT_RAW) return SourceKind::kArchive;
  return compressed ? SourceKind::kCompressed : SourceKind::kPlain;
}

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

Failure passed_over(const std::string& name, const std::string& reason) {
  return {RunFailure::kNotSearched, name, 0, reason};
}

Failure too_deep(const Member& member) {
  return passed_over(member.name, "an archive nested more than " +
                                      std::to_string(kMaxArchiveDepth) + " deep; passed over");
}

// Headers that fail one after another before an archive is given up.
constexpr int kMostFailedHeaders = 16;

class Walker {
 public:
  Walker(Disk& disk, MemberVisitor& visitor) : disk_(disk), visitor_(visitor) {}

  // The members of the archive `a`, whose first header (`entry`, read with result `header`)
  // has been read, at `depth`.
  Failure walk(archive* a, int header, archive_entry* entry, const Member& place, int depth) {
    for (int failures = 0;; header = archive_read_next_header(a, &entry)) {
      if (header == ARCHIVE_EOF) return {};
      if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
        visitor_.passed_over(passed_over(place.name, error_of(a)));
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

  // The source's bytes, whatever they are, as `place`.
  Failure contents(Input& input, const Member& place, int depth) {
    const Session session = open_session(input, false);
    if (archive_read_open1(session.get()) != ARCHIVE_OK) {
      visitor_.passed_over(passed_over(place.name, error_of(session.get())));
      return {};
    }
    archive_entry* entry = nullptr;
    const int header = archive_read_next_header(session.get(), &entry);
    switch (kind_of(session.get(), header)) {
      case SourceKind::kArchive:
        return walk(session.get(), header, entry, place, depth);
      case SourceKind::kCompressed:
        return compressed(input, session.get(), header, place);
      default:
        return {};
    }
  }

 private:
  static std::string error_of(archive* a) {
    const char* why = archive_error_string(a);
    return why != nullptr ? why : "damaged";
  }

  // A member's search, and its damage reported.
  Failure search(const Member& member, ByteStream& bytes) {
    Failure failure = visitor_.search(member, bytes);
    if (failure.kind != RunFailure::kReadFailed) return failure;
    visitor_.passed_over(failure);
    return {};
  }

  // The one stream of a compressed source, decompressed.
  Failure compressed(Input& input, archive* a, int header, const Member& place) {
    Member member = place;
    member.named_after = without_compression_suffix(place.named_after);
    if (header == ARCHIVE_OK || header == ARCHIVE_WARN) {
      input.stop_keeping();
      EntryStream bytes(a);
      return search(member, bytes);
    }
    // Decompressed, it began as an empty tar: read it again as the one stream it is.
    if (input.restart()) {
      const Session session = open_session(input, true);
      archive_entry* entry = nullptr;
      if (archive_read_open1(session.get()) == ARCHIVE_OK &&
          archive_read_next_header(session.get(), &entry) == ARCHIVE_OK) {
        EntryStream bytes(session.get());
        return search(member, bytes);
      }
    }
    return {};
  }

  Failure member(archive* a, archive_entry* entry, const Member& place, int depth, bool* stop) {
    // Links, folders, devices: nothing of theirs is searched, and nothing made for them.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
      return {};
    }
    const char* raw = archive_entry_pathname(entry);
    const std::string given = raw != nullptr ? raw : "";
    const MemberPath path = check_member_path(given);
    if (!path.safe) {
      visitor_.passed_over(passed_over(place.name + "/" + given, path.reason + "; passed over"));
      return {};
    }
    const Member member = inner(place, path.path);
    EntryStream outer(a);
    MemberInput input(outer);
    Failure failure = nested(input, member, depth);
    *stop = outer.fatal();
    return failure;
  }

  // The member's bytes: a nested archive's members, a compressed stream's decompressed
  // bytes, or the bytes as they are.
  Failure nested(MemberInput& input, const Member& member, int depth) {
    if (is_7z(input.peek(6))) return spilled(input, member, depth);
    const Session session = open_session(input, false);
    archive* a = session.get();
    archive_entry* entry = nullptr;
    const int header =
        archive_read_open1(a) == ARCHIVE_OK ? archive_read_next_header(a, &entry) : ARCHIVE_FATAL;
    switch (kind_of(a, header)) {
      case SourceKind::kArchive:
        input.stop_keeping();
        if (depth >= kMaxArchiveDepth) {
          visitor_.passed_over(too_deep(member));
          return {};
        }
        return walk(a, header, entry, member, depth + 1);
      case SourceKind::kCompressed:
        return compressed(input, a, header, member);
      default:
        break;
    }
    if (!input.restart()) {
      visitor_.passed_over(passed_over(
          member.name, "can't be told from an archive: " + error_of(a) + "; passed over"));
      return {};
    }
    return search(member, input);
  }

  // A 7z member, copied to a temporary file that libarchive can seek in.
  Failure spilled(MemberInput& input, const Member& member, int depth) {
    input.restart();
    SpillInput spill(disk_);
    const std::string problem = spill.fill(input);
    if (!problem.empty()) {
      visitor_.passed_over(passed_over(member.name, problem + "; passed over"));
      return {};
    }
    if (depth >= kMaxArchiveDepth) {
      visitor_.passed_over(too_deep(member));
      return {};
    }
    return contents(spill, member, depth + 1);
  }

  Disk& disk_;  // where a member that must be spilled goes
  MemberVisitor& visitor_;
};

// The source's bytes through a session: what it is, and the session to read it on with.
struct Opened {
  FileHandle file = -1;
  std::unique_ptr<FileInput> input;
};

Failure open_file(Disk& disk, const SourcePlace& place, Opened* opened) {
  int64_t size;
  FileIdentity identity;
  if (Failure failure = open_place(disk, place, &opened->file, &identity, &size)) return failure;
  if (!disk.is_regular_file(opened->file)) size = -1;
  opened->input = std::make_unique<FileInput>(disk, opened->file, size);
  return {};
}

}  // namespace

bool reads_archives() {
  return true;
}

Classified classify_source(Disk& disk, const SourcePlace& place) {
  Opened opened;
  if (const Failure failure = open_file(disk, place, &opened)) return classified_unopened(failure);
  Classified classified;
  if (disk.is_regular_file(opened.file)) {
    const Session session = open_session(*opened.input, false);
    archive_entry* entry = nullptr;
    const int header = archive_read_open1(session.get()) == ARCHIVE_OK
                           ? archive_read_next_header(session.get(), &entry)
                           : ARCHIVE_FATAL;
    classified.kind = kind_of(session.get(), header);
    if (opened.input->error() != 0) {
      classified = {SourceKind::kPlain, RunFailure::kReadFailed, opened.input->error()};
    }
  }
  disk.close(opened.file);
  return classified;
}

Failure walk_source(Disk& disk, const SourcePlace& where, MemberVisitor& visitor) {
  const std::string& path = where.path;
  Opened opened;
  if (Failure failure = open_file(disk, where, &opened)) return failure;
  Member place;
  place.name = path;
  place.named_after = path;
  Walker walker(disk, visitor);
  const Failure failure = walker.contents(*opened.input, place, 1);
  disk.close(opened.file);
  return failure;
}

}  // namespace sngcut
