// A member spilled to a temporary file of the disk's, for a format that must seek (7z) nested
// in another or on a pipe: libarchive's input, and read at offsets for what the header declares.
// Only the archive reader built with libarchive includes it.
#pragma once

#include <archive.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "archive/byte_stream.h"
#include "archive/libarchive_session.h"
#include "archive_rules/zip_layout.h"
#include "platform/disk.h"

namespace sngcut {

// The file goes with its handle.
class SpillInput : public Input, public ByteStream {
 public:
  explicit SpillInput(Disk& disk) : disk_(disk), block_(new uint8_t[kBlockSize]) {}
  ~SpillInput() override;
  SpillInput(const SpillInput&) = delete;
  SpillInput& operator=(const SpillInput&) = delete;

  // Copies all of `source` in; the reason it failed, or "".
  std::string fill(ByteStream& source);

  la_ssize_t read(archive* archive, const void** block) override;
  la_int64_t seek(la_int64_t offset, int whence) override;
  bool seekable() const override { return true; }
  bool restart() override { return seek(0, SEEK_SET) == 0; }

  int64_t read(uint8_t* data, size_t size) override;
  std::string error() const override;

  // Reads of the copy at any offset, which don't move where read() goes on; valid while this is.
  ReadAt reads();
  int64_t size() const { return size_; }

 private:
  Disk& disk_;
  FileHandle file_ = 0;
  bool open_ = false;
  std::string folder_;
  std::unique_ptr<uint8_t[]> block_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  int read_error_ = 0;
};

}  // namespace sngcut
