// Owns a destination file from its creation to its rename, and its removal on failure or on a
// signal: the file system seam only makes the calls.
#include "song_file.h"

#include "interrupt.h"

namespace {

// Tries a few names beside the file's own, in case an earlier run left one behind.
constexpr int kTemporaryNameTries = 100;

}  // namespace

SongFile::~SongFile() {
  discard();
}

Failure SongFile::create(const std::string& name, const FileIdentity& source) {
  FileIdentity existing;
  if (disk_.identify(name, &existing) && existing == source) {
    return {RunFailure::kWouldOverwriteSource, name, 0, "is the input file itself"};
  }
  name_ = name;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::string temporary = name + ".tmp" + (attempt == 0 ? "" : std::to_string(attempt));
    // The file and the note of it that a signal's handler reads come into being together.
    InterruptBlock block;
    switch (disk_.create_new(temporary, &file_)) {
      case CreateResult::kCreated:
        remove_on_interrupt(temporary);
        temporary_ = temporary;
        open_ = true;
        return {};
      case CreateResult::kExists:
        continue;
      case CreateResult::kFailed:
        return {RunFailure::kCreateFailed, name, disk_.last_error()};
    }
  }
  return {RunFailure::kCreateFailed, name, disk_.last_error()};
}

bool SongFile::take(const uint8_t* data, size_t size) {
  if (!open_ || write_error_ != 0) return false;
  if (disk_.write(file_, data, size)) return true;
  write_error_ = disk_.last_error();
  return false;
}

Failure SongFile::write_failure() const {
  return {RunFailure::kWriteFailed, name_, write_error_};
}

Failure SongFile::commit() {
  if (!open_ || write_error_ != 0) return write_failure();
  open_ = false;
  if (!disk_.close(file_)) return {RunFailure::kWriteFailed, name_, disk_.last_error()};
  InterruptBlock block;
  if (!disk_.rename(temporary_, name_)) {
    return {RunFailure::kCreateFailed, name_, disk_.last_error()};
  }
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

Failure write_whole_file(Disk& disk, const std::string& name, const FileIdentity& source,
                         const std::vector<uint8_t>& bytes) {
  SongFile file(disk);
  if (Failure failure = file.create(name, source)) return failure;
  if (!file.take(bytes.data(), bytes.size())) return file.write_failure();
  return file.commit();
}
