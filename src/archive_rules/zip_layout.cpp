// The ZIP end record, central directory and local headers, as PKWARE's APPNOTE lays them out.
#include "archive_rules/zip_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace sngcut {

namespace {

uint32_t le16(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8;
}

uint32_t le32(const uint8_t* bytes) {
  return le16(bytes) | le16(bytes + 2) << 16;
}

uint64_t le64(const uint8_t* bytes) {
  return le32(bytes) | uint64_t{le32(bytes + 4)} << 32;
}

bool read_all(const ReadAt& read, uint8_t* data, size_t size, int64_t offset) {
  return offset >= 0 && read(data, size, offset) == static_cast<int64_t>(size);
}

constexpr uint32_t kEndRecord = 0x06054B50, kDirectoryEntry = 0x02014B50, kLocalHeader = 0x04034B50,
                   kZip64Locator = 0x07064B50, kZip64End = 0x06064B50;
constexpr size_t kEndSize = 22, kEntrySize = 46, kLocalSize = 30, kZip64LocatorSize = 20,
                 kZip64EndSize = 56;
constexpr uint16_t kZip64Extra = 0x0001;
// The most a directory is read for: a million members' worth of fixed fields and short names.
constexpr uint32_t kMostDirectory = uint32_t{256} << 20;

// The directory's place as the end record gives it: `end_at` the record's offset in the file.
struct Directory {
  uint64_t entries;
  uint64_t size;
  uint64_t offset;  // as the ZIP counts it
  int64_t at;       // where it is in the file: just before the end records
};

// The directory a ZIP64 end record gives, found by its locator just before the end record at
// `end_at`: false where there is no locator (a count of 0xFFFF is then a count), or no record.
bool zip64_directory(const ReadAt& read, int64_t end_at, Directory* directory) {
  uint8_t locator[kZip64LocatorSize];
  if (!read_all(read, locator, sizeof locator, end_at - static_cast<int64_t>(kZip64LocatorSize)) ||
      le32(locator) != kZip64Locator) {
    return false;
  }
  // Where the locator says, counted as the ZIP counts; else just before the locator, where
  // a program in front not counted in the offsets moved it.
  uint8_t record[kZip64EndSize];
  const int64_t before = end_at - static_cast<int64_t>(kZip64LocatorSize + kZip64EndSize);
  const uint64_t said = le64(locator + 8);
  int64_t record_at = said <= static_cast<uint64_t>(before) ? static_cast<int64_t>(said) : -1;
  if (!read_all(read, record, sizeof record, record_at) || le32(record) != kZip64End) {
    record_at = before;
    if (!read_all(read, record, sizeof record, record_at) || le32(record) != kZip64End) {
      return false;
    }
  }
  directory->entries = le64(record + 32);
  directory->size = le64(record + 40);
  directory->offset = le64(record + 48);
  directory->at = record_at - static_cast<int64_t>(std::min<uint64_t>(directory->size, INT64_MAX));
  return true;
}

// A directory entry's packed size and local header offset, from its ZIP64 extra field where
// the 32-bit fields say 0xFFFFFFFF: false where that field is missing or short.
bool zip64_fields(const uint8_t* entry, uint64_t* packed, uint64_t* local) {
  const uint32_t unpacked = le32(entry + 24);
  const uint8_t* extra = entry + kEntrySize + le16(entry + 28);
  const uint8_t* const end = extra + le16(entry + 30);
  for (; extra + 4 <= end; extra += 4 + le16(extra + 2)) {
    if (le16(extra) != kZip64Extra) continue;
    const uint8_t* field = extra + 4;
    const uint8_t* const fields_end = std::min(end, field + le16(extra + 2));
    // In order, only those whose 32-bit field is 0xFFFFFFFF: unpacked, packed, offset.
    const auto next = [&](uint64_t* value) {
      if (field + 8 > fields_end) return false;
      *value = le64(field);
      field += 8;
      return true;
    };
    uint64_t skipped;
    if (unpacked == 0xFFFFFFFFu && !next(&skipped)) return false;
    if (*packed == 0xFFFFFFFFu && !next(packed)) return false;
    if (*local == 0xFFFFFFFFu && !next(local)) return false;
    return true;
  }
  return false;
}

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
  const int64_t end_in_file = size - tail_size + end_at;
  Directory found{le16(end + 10), le32(end + 12), le32(end + 16), 0};
  found.at = end_in_file - static_cast<int64_t>(found.size);
  // ZIP64's record is read where the end record's fields say they did not hold (a count of
  // 0xFFFF alone may be the count itself) and its locator is there.
  const bool wide =
      found.entries == 0xFFFF || found.size == 0xFFFFFFFFu || found.offset == 0xFFFFFFFFu;
  if (wide && !zip64_directory(read, end_in_file, &found) &&
      (found.size == 0xFFFFFFFFu || found.offset == 0xFFFFFFFFu)) {
    return false;
  }
  if (found.size > kMostDirectory) return false;
  // Where the directory is, against where it says: a program in front not counted in the
  // offsets (cat SFX A.zip) moves every member by as much.
  const int64_t directory_at = found.at;
  if (directory_at < 0 || found.offset > static_cast<uint64_t>(directory_at)) return false;
  const int64_t shift = directory_at - static_cast<int64_t>(found.offset);
  std::vector<uint8_t> directory(static_cast<size_t>(found.size));
  if (!read_all(read, directory.data(), directory.size(), directory_at)) return false;
  ranges->clear();
  size_t at = 0;
  for (uint64_t entry = 0; entry < found.entries; ++entry) {
    if (at + kEntrySize > directory.size() || le32(&directory[at]) != kDirectoryEntry) {
      return false;
    }
    const uint8_t* fields = &directory[at];
    const size_t entry_size =
        kEntrySize + le16(fields + 28) + le16(fields + 30) + le16(fields + 32);
    if (at + entry_size > directory.size()) return false;
    uint64_t packed = le32(fields + 20), local = le32(fields + 42);
    if ((packed == 0xFFFFFFFFu || local == 0xFFFFFFFFu) && !zip64_fields(fields, &packed, &local)) {
      return false;
    }
    if (local > static_cast<uint64_t>(size) || packed > static_cast<uint64_t>(size)) return false;
    uint8_t header[kLocalSize];
    const int64_t local_at = static_cast<int64_t>(local) + shift;
    if (!read_all(read, header, sizeof header, local_at) || le32(header) != kLocalHeader) {
      return false;
    }
    const int64_t data_end = local_at + static_cast<int64_t>(kLocalSize) + le16(header + 26) +
                             le16(header + 28) + static_cast<int64_t>(packed);
    ranges->push_back({local_at, std::min(data_end, size)});
    at += entry_size;
  }
  // The directory, ZIP64's end records and the end record with its comment are no song's
  // either.
  ranges->push_back({directory_at, end_in_file + static_cast<int64_t>(kEndSize) + le16(end + 20)});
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
