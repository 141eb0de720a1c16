// The source's file and a pipe read through the Disk, for libarchive and the member walk.
#include "archive/libarchive_inputs.h"

#include "platform/platform.h"

namespace sngcut {

la_ssize_t FileInput::read(archive* archive, const void** block) {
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

la_int64_t FileInput::seek(la_int64_t offset, int whence) {
  const la_int64_t target = seek_target(position_, size_, offset, whence);
  if (target < 0) return ARCHIVE_FATAL;
  return position_ = target;
}

int64_t PipeStream::read(uint8_t* data, size_t size) {
  if (failed_) return -1;
  int error = 0;
  const int64_t count = disk_.read(file_, data, size, &error);
  if (count >= 0) return count;
  failed_ = true;
  error_ = platform::error_text(error);
  return -1;
}

Failure open_file(Disk& disk, const SourcePlace& place, OpenedInput* opened) {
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

}  // namespace sngcut
