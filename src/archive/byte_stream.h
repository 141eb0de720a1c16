// Bytes read forward once, from wherever they come: a file through the Disk, or a member of an
// archive as it is decompressed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace sngcut {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to `size` bytes: the count read, 0 at the end, -1 on an error, whose reason
  // error() then says.
  virtual int64_t read(uint8_t* data, size_t size) = 0;
  // Why the last read failed, in words.
  virtual std::string error() const = 0;
};

// A member's bytes, or an unseekable source's, whose reading may end in damage: read() gives 0
// there, as at the end, so that the bytes before are searched as a whole member's would be,
// and damaged() then says so, error() why.
class MemberBytes : public ByteStream {
 public:
  virtual bool damaged() const = 0;
};

// A stream cut off at `limit` bytes: past it a read fails with `reason`, so that what is
// copied from it (a 7z spilled to a temporary file) takes no more room than that.
class BoundedStream : public ByteStream {
 public:
  BoundedStream(ByteStream& inner, int64_t limit, std::string reason)
      : inner_(inner), left_(limit), reason_(std::move(reason)) {}
  int64_t read(uint8_t* data, size_t size) override {
    if (failed_) return -1;
    // One byte past the limit tells a stream of exactly `limit` bytes from a longer one.
    const int64_t count = inner_.read(
        data, static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), left_ + 1)));
    if (count < 0) return count;
    if (count > left_) {
      failed_ = true;
      return -1;
    }
    left_ -= count;
    return count;
  }
  std::string error() const override { return failed_ ? reason_ : inner_.error(); }

 private:
  ByteStream& inner_;
  int64_t left_;
  std::string reason_;
  bool failed_ = false;
};

}  // namespace sngcut
