// Owns a destination file from its creation to its name, and its removal on failure or on a
// signal: the file system seam only makes the calls.
#include "songfile/song_file.h"

#include <cstring>

#include "platform/interrupt.h"

namespace sngcut {

namespace {

// Tries a few names beside the file's own, in case an earlier run left one behind.
constexpr int kTemporaryNameTries = 100;

}  // namespace

SongFile::~SongFile() {
  discard();
}

template <class Make>
Failure SongFile::make_temporary(Make make) {
  int error = 0;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::string temporary = name_ + ".tmp" + (attempt == 0 ? "" : std::to_string(attempt));
    // The file's name and the note of it that a signal's handler reads come into being together.
    InterruptBlock block;
    const NewFile made = make(temporary);
    if (made.ok()) {
      file_ = made.file;
      remove_on_interrupt(temporary);
      temporary_ = temporary;
      return {};
    }
    error = made.error;
    if (!made.taken) break;
  }
  return {RunFailure::kCreateFailed, name_, error};
}

Failure SongFile::source_named(bool* exists) {
  const PathLook existing = disk_.look(name_, Links::kLeave);
  *exists = existing.found();
  const std::string* source = *exists ? sources_->find(existing.identity) : nullptr;
  if (source == nullptr) return {};
  return {RunFailure::kWouldOverwriteSource, name_, 0,
          *source == *source_ ? "is the input file itself"
                              : "is another input file, '" + *source + "'"};
}

Failure SongFile::create(const std::string& name, const SourceFiles& sources,
                         const std::string& source) {
  name_ = name;
  sources_ = &sources;
  source_ = &source;
  // A name that was free at the start is no source's, unless one is linked to it meanwhile,
  // which commit() finds: it needs no look.
  bool free = disk_.was_absent(name);
  if (!free && keeps_existing_) {
    // Whatever is there stays, a source too: nothing is replaced.
    kept_ = disk_.look(name, Links::kLeave).found();
    if (kept_) return {};
    free = true;
  }
  if (!free) {
    bool exists;
    if (Failure failure = source_named(&exists)) return failure;
    free = !exists;
  }
  if (free) {
    const NewFile unnamed = disk_.create_unnamed(name);
    if (unnamed.ok()) {
      file_ = unnamed.file;
      open_ = true;
      unnamed_ = true;
      return {};
    }
  }
  Failure failure =
      make_temporary([&](const std::string& temporary) { return disk_.create_new(temporary); });
  open_ = !failure;
  return failure;
}

bool SongFile::write_out(const uint8_t* data, size_t size) {
  const ByteSpan pieces[] = {{held_, held_size_}, {data, size}};
  const DiskStatus written = held_size_ == 0 ? disk_.write(file_, data, size)
                                             : disk_.write_pieces(file_, pieces, size == 0 ? 1 : 2);
  held_size_ = 0;
  write_error_ = written.error;
  return written.ok();
}

bool SongFile::take(const uint8_t* data, size_t size) {
  if (kept_) return true;  // the file there stays: the bytes go nowhere
  if (!open_ || write_error_ != 0) return false;
  if (held_size_ + size <= kHoldSize) {
    std::memcpy(held_ + held_size_, data, size);
    held_size_ += size;
    return true;
  }
  return write_out(data, size);
}

bool SongFile::write_at(int64_t offset, const uint8_t* data, size_t size) {
  if (kept_) return true;
  if (!open_ || write_error_ != 0) return false;
  // What is held back is behind the bytes to write over, or among them.
  if (held_size_ > 0 && !write_out(nullptr, 0)) return false;
  write_error_ = disk_.write_at(file_, data, size, offset).error;
  return write_error_ == 0;
}

Failure SongFile::write_failure() const {
  return {RunFailure::kWriteFailed, name_, write_error_};
}

Failure SongFile::commit() {
  if (kept_) return {};
  if (!open_ || write_error_ != 0) return write_failure();
  if (held_size_ > 0 && !write_out(nullptr, 0)) return write_failure();
  if (unnamed_) {
    const NewFile linked = disk_.link_unnamed(file_, name_);
    if (linked.ok()) {
      unnamed_ = open_ = false;
      const DiskStatus closed = disk_.close(file_);
      if (closed.ok()) return {};
      // Not whole, as far as anyone can tell: it goes again.
      disk_.remove(name_);
      return {RunFailure::kWriteFailed, name_, closed.error};
    }
    if (!linked.taken) return {RunFailure::kCreateFailed, name_, linked.error};
    if (keeps_existing_) {
      // Taken since create(), and kept: this one goes, never named.
      kept_ = true;
      discard();
      return {};
    }
    // The name was taken since create(): replaced as a name taken before is, unless it is the
    // source's.
    bool exists;
    if (Failure failure = source_named(&exists)) return failure;
    if (Failure failure = make_temporary(
            [&](const std::string& temporary) { return disk_.link_unnamed(file_, temporary); })) {
      return failure;
    }
    unnamed_ = false;
  }
  open_ = false;
  const DiskStatus closed = disk_.close(file_);
  if (!closed.ok()) return {RunFailure::kWriteFailed, name_, closed.error};
  if (keeps_existing_ && disk_.look(name_, Links::kLeave).found()) {
    kept_ = true;  // taken since create(): the temporary goes
    discard();
    return {};
  }
  InterruptBlock block;
  const DiskStatus renamed = disk_.rename(temporary_, name_);
  if (!renamed.ok()) return {RunFailure::kCreateFailed, name_, renamed.error};
  keep_on_interrupt();
  temporary_.clear();
  return {};
}

void SongFile::discard() {
  if (open_) disk_.close(file_);
  open_ = false;
  if (temporary_.empty()) return;
  InterruptBlock block;
  keep_on_interrupt();
  disk_.remove(temporary_);
  temporary_.clear();
}

}  // namespace sngcut
