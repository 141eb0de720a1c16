// The dictionary a stream's first bytes declare, read before libarchive allocates its decoder:
// xz's first block (LZMA2's one byte, LZMA's five, after other filters and the sizes), the
// .lzma header, and headers cut short or of no such stream.
#include "archive_rules/dictionary_size.h"

#include <gtest/gtest.h>

#include <vector>

namespace sngcut {

namespace {

using Bytes = std::vector<uint8_t>;

// An xz stream's header (its CRC left zero: it is not read) and a first block header of
// `fields` (flags, then the filters), padded to its size in fours.
Bytes xz_with_block(const Bytes& fields) {
  Bytes bytes = {0xFD, '7', 'z', 'X', 'Z', 0, 0, 1, 0, 0, 0, 0};
  const size_t size = (1 + fields.size() + 4 + 3) / 4 * 4;  // with its own CRC
  bytes.push_back(static_cast<uint8_t>(size / 4 - 1));
  bytes.insert(bytes.end(), fields.begin(), fields.end());
  bytes.resize(12 + size, 0);
  return bytes;
}

Bytes cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(DictionarySize, IsReadFromTheFirstBlockOrTheLzmaHeader) {
  const uint64_t mib = uint64_t{1} << 20;
  const struct {
    const char* name;
    Bytes bytes;
    bool lzma_alone;
    uint64_t expected;
  } cases[] = {
      {"xz, LZMA2 of 8 MiB (xz -6)", xz_with_block({0x00, 0x21, 0x01, 0x16}), false, 8 * mib},
      {"xz, LZMA2 of 384 MiB", xz_with_block({0x00, 0x21, 0x01, 0x21}), false, 384 * mib},
      {"xz, LZMA2 at its most", xz_with_block({0x00, 0x21, 0x01, 40}), false, 0xFFFFFFFFu},
      {"xz, LZMA2's byte out of range", xz_with_block({0x00, 0x21, 0x01, 41}), false, 0},
      {"xz, after both sizes and a BCJ filter",
       xz_with_block({0xC1, 0x85, 0x02, 0x10, 0x04, 0x00, 0x21, 0x01, 0x24}), false, 1024 * mib},
      {"xz, LZMA of 3 GiB",
       xz_with_block({0x00, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40, 0x05, 0x5D, 0x00,
                      0x00, 0x00, 0xC0}),
       false, 3072 * mib},
      {"xz with no block", {0xFD, '7', 'z', 'X', 'Z', 0, 0, 1, 0, 0, 0, 0, 0x00, 0x00}, false, 0},
      {"xz cut in its block header", cut(xz_with_block({0x00, 0x21, 0x01, 0x21}), 15), false, 0},
      {".lzma of 3 GiB",
       {0x5D, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
       true,
       3072 * mib},
      {"the same bytes not named .lzma",
       {0x5D, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
       false,
       0},
      {".lzma whose first byte is no lc/lp/pb",
       {0xE1, 0x00, 0x00, 0x00, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0},
       true,
       0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(declared_dictionary(c.bytes.data(), c.bytes.size(), c.lzma_alone), c.expected)
        << c.name;
  }
}

TEST(DictionarySize, IsRefusedPastTheBound) {
  EXPECT_EQ(dictionary_refusal(kMaxDictionary), "");
  EXPECT_EQ(dictionary_refusal(0), "");
  EXPECT_EQ(dictionary_refusal(uint64_t{3} << 30),
            "declares a 3072 MiB LZMA dictionary, more memory than the 256 MiB sngcut decodes "
            "with");
}

}  // namespace

}  // namespace sngcut
