// The dictionary fields of the xz and .lzma headers, as their formats' documentation lays them
// out.
#include "archive_rules/dictionary_size.h"

#include <cstring>

namespace sngcut {

namespace {

uint64_t little_endian32(const uint8_t* bytes) {
  return uint64_t{bytes[0]} | uint64_t{bytes[1]} << 8 | uint64_t{bytes[2]} << 16 |
         uint64_t{bytes[3]} << 24;
}

// xz's variable-length integer at `*at`, moved past; false where it runs past `end`.
bool read_varint(const uint8_t* data, size_t end, size_t* at, uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 63; shift += 7) {
    if (*at >= end) return false;
    const uint8_t byte = data[(*at)++];
    *value |= uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

constexpr uint64_t kLzma2 = 0x21;
constexpr uint64_t kLzma1 = 0x4000000000000001;

uint64_t xz_dictionary(const uint8_t* data, size_t size) {
  static const uint8_t kMagic[] = {0xFD, '7', 'z', 'X', 'Z', 0};
  // The stream header (12 bytes), then the first block's header, whose first byte gives its
  // size in fours (0 is the index: no block).
  if (size < 14 || std::memcmp(data, kMagic, sizeof kMagic) != 0 || data[12] == 0) return 0;
  const size_t end = 12 + (size_t{data[12]} + 1) * 4;
  if (end > size) return 0;
  const uint8_t flags = data[13];
  size_t at = 14;
  uint64_t skipped;
  if ((flags & 0x40) != 0 && !read_varint(data, end, &at, &skipped)) return 0;  // packed size
  if ((flags & 0x80) != 0 && !read_varint(data, end, &at, &skipped)) return 0;  // unpacked size
  for (int filter = 0; filter <= (flags & 3); ++filter) {
    uint64_t id, properties;
    if (!read_varint(data, end, &at, &id) || !read_varint(data, end, &at, &properties) ||
        properties > end - at) {
      return 0;
    }
    if (id == kLzma2 && properties == 1) return lzma2_dictionary(data[at]);
    if (id == kLzma1 && properties == 5) return little_endian32(data + at + 1);
    at += static_cast<size_t>(properties);
  }
  return 0;
}

}  // namespace

uint64_t lzma2_dictionary(uint8_t bits) {
  if (bits > 40) return 0;
  if (bits == 40) return 0xFFFFFFFFu;
  return uint64_t{2u | (bits & 1u)} << (bits / 2 + 11);
}

uint64_t declared_dictionary(const uint8_t* data, size_t size, bool lzma_alone) {
  if (const uint64_t dictionary = xz_dictionary(data, size)) return dictionary;
  // .lzma: the lc/lp/pb byte (under 9 * 5 * 5), the dictionary, the length.
  if (lzma_alone && size >= 13 && data[0] < 225) return little_endian32(data + 1);
  return 0;
}

std::string dictionary_refusal(uint64_t dictionary) {
  if (dictionary <= kMaxDictionary) return "";
  return "declares a " + std::to_string((dictionary + (uint64_t{1} << 20) - 1) >> 20) +
         " MiB LZMA dictionary, more memory than the " + std::to_string(kMaxDictionary >> 20) +
         " MiB sngcut decodes with";
}

}  // namespace sngcut
