// The ZIP end record, central directory and local headers, as PKWARE's APPNOTE lays them out.
#include "archive/zip_layout.h"

#include <algorithm>
#include <cstddef>

namespace sngcut {

namespace {

uint32_t le16(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8;
}

uint32_t le32(const uint8_t* bytes) {
  return le16(bytes) | le16(bytes + 2) << 16;
}

bool read_all(const ReadAt& read, uint8_t* data, size_t size, int64_t offset) {
  return offset >= 0 && read(data, size, offset) == static_cast<int64_t>(size);
}

constexpr uint32_t kEndRecord = 0x06054B50, kDirectoryEntry = 0x02014B50, kLocalHeader = 0x04034B50;
constexpr size_t kEndSize = 22, kEntrySize = 46, kLocalSize = 30;
// The most a directory is read for: a million members' worth of fixed fields and short names.
constexpr uint32_t kMostDirectory = uint32_t{256} << 20;

}  // namespace

bool zip_member_ranges(const ReadAt& read, int64_t size, std::vector<ByteRange>* ranges) {
  // The end record is in the last 22 bytes, or before a comment of at most 65535.
  const int64_t tail_size = std::min<int64_t>(size, kEndSize + 65535);
  std::vector<uint8_t> tail(static_cast<size_t>(tail_size));
  if (tail_size < static_cast<int64_t>(kEndSize) ||
      !read_all(read, tail.data(), tail.size(), size - tail_size)) {
    return false;
  }
  int64_t end_at = -1;
  for (int64_t at = tail_size - static_cast<int64_t>(kEndSize); at >= 0; --at) {
    if (le32(&tail[static_cast<size_t>(at)]) == kEndRecord) {
      end_at = at;
      break;
    }
  }
  if (end_at < 0) return false;
  const uint8_t* end = &tail[static_cast<size_t>(end_at)];
  const uint32_t entries = le16(end + 10), directory_size = le32(end + 12),
                 directory_offset = le32(end + 16);
  if (entries == 0xFFFF || directory_offset == 0xFFFFFFFFu || directory_size > kMostDirectory) {
    return false;  // ZIP64, whose records this does not follow
  }
  // Where the directory is, against where it says: a program in front not counted in the
  // offsets (cat SFX A.zip) moves every member by as much.
  const int64_t directory_at = size - tail_size + end_at - int64_t{directory_size};
  const int64_t shift = directory_at - int64_t{directory_offset};
  if (directory_at < 0 || shift < 0) return false;
  std::vector<uint8_t> directory(directory_size);
  if (!read_all(read, directory.data(), directory.size(), directory_at)) return false;
  ranges->clear();
  size_t at = 0;
  for (uint32_t entry = 0; entry < entries; ++entry) {
    if (at + kEntrySize > directory.size() || le32(&directory[at]) != kDirectoryEntry) {
      return false;
    }
    const uint8_t* fields = &directory[at];
    const uint32_t packed = le32(fields + 20), local = le32(fields + 42);
    if (packed == 0xFFFFFFFFu || local == 0xFFFFFFFFu) return false;
    uint8_t header[kLocalSize];
    const int64_t local_at = int64_t{local} + shift;
    if (!read_all(read, header, sizeof header, local_at) || le32(header) != kLocalHeader) {
      return false;
    }
    const int64_t data_end = local_at + static_cast<int64_t>(kLocalSize) + le16(header + 26) +
                             le16(header + 28) + int64_t{packed};
    ranges->push_back({local_at, std::min(data_end, size)});
    at += kEntrySize + le16(fields + 28) + le16(fields + 30) + le16(fields + 32);
  }
  // The directory and the end record with its comment are no song's either.
  ranges->push_back(
      {directory_at, size - tail_size + end_at + static_cast<int64_t>(kEndSize) + le16(end + 20)});
  std::sort(ranges->begin(), ranges->end(),
            [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  return true;
}

bool in_ranges(const std::vector<ByteRange>& ranges, int64_t offset) {
  return std::any_of(ranges.begin(), ranges.end(), [offset](const ByteRange& range) {
    return offset >= range.begin && offset < range.end;
  });
}

bool has_bytes_outside(const std::vector<ByteRange>& ranges, int64_t size) {
  // The smallest song: a FORM header, XDIR's INFO and a CAT of one XMID.
  constexpr int64_t kSmallestSong = 32;
  int64_t from = 0;
  for (const ByteRange& range : ranges) {
    if (range.begin - from >= kSmallestSong) return true;
    from = std::max(from, range.end);
  }
  return size - from >= kSmallestSong;
}

bool form_outside(const ReadAt& read, const std::vector<ByteRange>& ranges, int64_t size) {
  constexpr size_t kPiece = size_t{1} << 20;
  static const char kForm[] = "FORM";
  std::vector<uint8_t> piece(kPiece + 3);
  int64_t from = 0;
  for (size_t next = 0; next <= ranges.size(); ++next) {
    const int64_t to = next < ranges.size() ? ranges[next].begin : size;
    // Read in pieces that overlap by three bytes, that a marker across two is seen.
    for (int64_t at = from; at + 4 <= to; at += static_cast<int64_t>(kPiece)) {
      const size_t count = static_cast<size_t>(std::min<int64_t>(to - at, kPiece + 3));
      if (read(piece.data(), count, at) != static_cast<int64_t>(count)) return true;  // search it
      if (std::search(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count), kForm,
                      kForm + 4) != piece.begin() + static_cast<std::ptrdiff_t>(count)) {
        return true;
      }
    }
    if (next < ranges.size()) from = std::max(from, ranges[next].end);
  }
  return false;
}

}  // namespace sngcut
