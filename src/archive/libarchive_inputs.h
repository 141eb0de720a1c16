// A source's file as libarchive's input, read at any offset, and a pipe as bytes read once in
// order: both through the Disk, their failures the source's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/byte_stream.h"
#include "archive/libarchive_session.h"
#include "archive/source_place.h"
#include "archive_rules/zip_layout.h"
#include "failure/failure.h"
#include "platform/disk.h"

namespace sngcut {

// A regular file, read through the Disk at any offset.
class FileInput : public Input {
 public:
  FileInput(Disk& disk, FileHandle file, int64_t size)
      : disk_(disk), file_(file), size_(size), block_(new uint8_t[kBlockSize]) {}
  la_ssize_t read(archive* archive, const void** block) override;
  la_int64_t seek(la_int64_t offset, int whence) override;
  bool seekable() const override { return size_ >= 0; }
  int64_t size() const { return size_; }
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

// A source read once, in order, through the Disk (standard input, a pipe); a failed read is
// the source's, as a file's is.
class PipeStream : public MemberBytes {
 public:
  PipeStream(Disk& disk, FileHandle file) : disk_(disk), file_(file) {}
  int64_t read(uint8_t* data, size_t size) override;
  std::string error() const override { return error_; }
  bool damaged() const override { return false; }  // a failed read is the source's failure

 private:
  Disk& disk_;
  FileHandle file_;
  bool failed_ = false;
  std::string error_;
};

// The source's file, opened, as a session's input.
struct OpenedInput {
  FileHandle file = -1;
  std::unique_ptr<FileInput> input;
};

// Opens the file at `place` as a session's input: one that can't be read at any offset (a pipe,
// a character device) is not seekable.
Failure open_file(Disk& disk, const SourcePlace& place, OpenedInput* opened);

// Reads of `file` at any offset.
ReadAt reads_of(Disk& disk, FileHandle file);

}  // namespace sngcut
