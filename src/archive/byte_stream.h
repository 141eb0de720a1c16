// Bytes read forward once, from wherever they come: a file through the Disk, or a member of an
// archive as it is decompressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace sngcut
