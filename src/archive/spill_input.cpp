// A member copied to a temporary file, read back as libarchive asks.
#include "archive/spill_input.h"

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace sngcut {

// Copies a stream into a temporary file, then serves it back as blocks and seeks for libarchive,
// or as plain reads. fill must succeed first, as it sets the handle and size the rest rely on.
// Both read overloads and seek share one position, which the reads() function leaves alone.
SpillInput::~SpillInput() {
  if (open_) disk_.close(file_);
}

std::string SpillInput::fill(ByteStream& source) {
  const TemporaryFile temporary = disk_.create_temporary();
  // Kept before the check, because the failure's message names it too.
  folder_ = temporary.folder;
  if (!temporary.ok()) {
    return "no temporary copy can be made in " + folder_ + ": " +
           platform::error_text(temporary.error);
  }
  file_ = temporary.file;
  // From here the destructor closes the file, even if the copying fails midway.
  open_ = true;
  for (;;) {
    const int64_t count = source.read(block_.get(), kBlockSize);
    if (count < 0) return source.error();
    if (count == 0) return "";
    const DiskStatus written = disk_.write(file_, block_.get(), static_cast<size_t>(count));
    if (!written.ok()) {
      return (DiskWriter::is_out_of_space(written.error)
                  ? "no room for a temporary copy in "
                  : "its temporary copy can't be written in ") +
             folder_ + ": " + platform::error_text(written.error);
    }
    size_ += count;
  }
}

la_ssize_t SpillInput::read(archive* archive, const void** block) {
  // The overload below moves the position; its 0 at the end tells libarchive that the input is
  // over.
  const int64_t count = read(block_.get(), kBlockSize);
  if (count < 0) {
    archive_set_error(archive, EIO, "%s", error().c_str());
    return ARCHIVE_FATAL;
  }
  *block = block_.get();
  return static_cast<la_ssize_t>(count);
}

la_int64_t SpillInput::seek(la_int64_t offset, int whence) {
  const la_int64_t target = seek_target(position_, size_, offset, whence);
  // A refused seek leaves the position where it was.
  if (target < 0) return ARCHIVE_FATAL;
  return position_ = target;
}

int64_t SpillInput::read(uint8_t* data, size_t size) {
  const int64_t count = disk_.read_at(file_, data, size, position_, &read_error_);
  if (count > 0) position_ += count;
  return count;
}

std::string SpillInput::error() const {
  return "reading its temporary copy in " + folder_ + ": " + platform::error_text(read_error_);
}

ReadAt SpillInput::reads() {
  return [this](uint8_t* data, size_t count, int64_t offset) {
    // This error code is dropped, so a caller sees just the count, and error() still describes the
    // sequential reads.
    int error = 0;
    return disk_.read_at(file_, data, count, offset, &error);
  };
}

}  // namespace sngcut
