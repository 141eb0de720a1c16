// Where sngcut's library reads a source's bytes when they are not all in memory: an interface
// the caller implements over its file, stream or network, so that the library itself makes no
// system call and knows no file system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sngcut {

// A source of bytes, read forward once; where it allows, also at any offset by several threads
// at once (a regular file), which lets a search use workers.
class Reader {
 public:
  virtual ~Reader() = default;

  // Reads up to `size` bytes where the last read ended: the count read, 0 at the end, or -1 with
  // a code for why (the system's error number, for the caller's message) in `*error`.
  virtual int64_t read(uint8_t* data, size_t size, int* error) = 0;

  // The source's size where read_at() can read it, or -1 where it must be read in order (a pipe,
  // standard input, a device). Asked once a search; the source may grow or shrink after that.
  virtual int64_t size_for_read_at() { return -1; }
  // Reads up to `size` bytes at `offset`, leaving read()'s position alone: the count read, 0 at
  // the end, or -1 with the code in `*error`. Called from several threads at once; only where
  // size_for_read_at() is not -1.
  virtual int64_t read_at(uint8_t* data, size_t size, int64_t offset, int* error) {
    (void)data, (void)size, (void)offset;
    *error = 0;
    return -1;
  }
};

}  // namespace sngcut
