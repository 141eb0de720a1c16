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

RunFailure SongFile::create(const std::string& name, const FileIdentity& source) {
  FileIdentity existing;
  if (disk_.identify(name, &existing) && existing == source) {
    return RunFailure::kWouldOverwriteSource;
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
        return RunFailure::kNone;
      case CreateResult::kExists:
        continue;
      case CreateResult::kFailed:
        return RunFailure::kCreateFailed;
    }
  }
  return RunFailure::kCreateFailed;
}

bool SongFile::take(const uint8_t* data, size_t size) {
  return open_ && disk_.write(file_, data, size);
}

RunFailure SongFile::commit() {
  if (!open_) return RunFailure::kWriteFailed;
  open_ = false;
  if (!disk_.close(file_)) return RunFailure::kWriteFailed;
  InterruptBlock block;
  if (!disk_.rename(temporary_, name_)) return RunFailure::kCreateFailed;
  keep_on_interrupt();
  temporary_.clear();
  return RunFailure::kNone;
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

RunFailure write_whole_file(Disk& disk, const std::string& name, const FileIdentity& source,
                            const std::vector<uint8_t>& bytes) {
  SongFile file(disk);
  RunFailure failure = file.create(name, source);
  if (failure != RunFailure::kNone) return failure;
  if (!file.take(bytes.data(), bytes.size())) return RunFailure::kWriteFailed;
  return file.commit();
}
