// Tests of the file header in front of each song.
#include "songfile/xmi_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "xmi_fixture.h"

namespace sngcut {

namespace {

// Checks the header's bytes in three ways: against the start of a fixture file, by its length
// field, and by its last eight bytes. Each test goes through this helper, which copies the header
// into a vector so that ranges of it compare directly.
std::vector<uint8_t> header_bytes(uint32_t form_length) {
  const auto header = xmi_header(form_length);
  return std::vector<uint8_t>(header.begin(), header.end());
}

TEST(XmiHeader, MatchesAStandAloneFileOfTheSong) {
  for (uint32_t length : {fixture::shortest_song_length(), 256u, 301u, 70000u, 70001u}) {
    const fixture::Bytes song = fixture::song_of_length(length);
    const fixture::Bytes file = fixture::standalone_xmi(song);
    EXPECT_EQ(header_bytes(length), fixture::Bytes(file.begin(), file.begin() + kHeaderSize))
        << length;
  }
}

// Type and FORM header make 12 bytes, and an odd length adds a pad byte: 0x12345 + 12 + 1 =
// 0x12352, stored big-endian at offset 26.
TEST(XmiHeader, CatalogLengthCountsTypeFormHeaderDataAndPad) {
  struct {
    uint32_t form_length;
    std::vector<uint8_t> catalog_length;
  } const cases[] = {
      {0, {0, 0, 0, 12}},
      {1, {0, 0, 0, 14}},
      {256, {0, 0, 1, 12}},
      {0x12345, {0, 1, 0x23, 0x52}},
      {0xFFFFFFF0, {0xFF, 0xFF, 0xFF, 0xFC}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},  // too large to count: the largest there is
  };
  for (const auto& c : cases) {
    const auto bytes = header_bytes(c.form_length);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 26, bytes.begin() + 30), c.catalog_length)
        << c.form_length;
  }
}

// Comparing through to the end also pins the header's size: 34 + 8 = 42 bytes.
TEST(XmiHeader, EndsWithTheSongsWholeFormHeader) {
  const auto bytes = header_bytes(0xABCD1234);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 34, bytes.end()),
            (std::vector<uint8_t>{'F', 'O', 'R', 'M', 0xAB, 0xCD, 0x12, 0x34}));
}

}  // namespace

}  // namespace sngcut
