// Where a ZIP's members' stored data lie in its file, from its central directory: the bytes
// that belong to no member (a self-extractor's program in front, data after the end) are
// searched as the file's own. Plain byte code over a read function, tested everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sngcut {

// Bytes [begin, end) of a file.
struct ByteRange {
  int64_t begin;
  int64_t end;
};

// Reads up to `size` bytes at `offset` into `data`: the count read, or -1.
using ReadAt = std::function<int64_t(uint8_t* data, size_t size, int64_t offset)>;

// The ranges of a file of `size` bytes that its ZIP members take (each from its local header to
// the end of its stored data), in the file's offsets whether or not a program in front was
// counted in them; false where there is no ZIP end record to read, or the directory can't be
// followed (ZIP64, damage): then which bytes are a member's can't be told.
bool zip_member_ranges(const ReadAt& read, int64_t size, std::vector<ByteRange>* ranges);

// Whether a file of `size` bytes has room for a song outside `ranges` (sorted by begin).
bool has_bytes_outside(const std::vector<ByteRange>& ranges, int64_t size);

// Whether the bytes outside `ranges` hold a song's first four bytes ("FORM"), read through
// `read`: only then is a file's own search worth its reading of the whole file.
bool form_outside(const ReadAt& read, const std::vector<ByteRange>& ranges, int64_t size);

// Whether `offset` lies in one of `ranges`.
bool in_ranges(const std::vector<ByteRange>& ranges, int64_t offset);

}  // namespace sngcut
