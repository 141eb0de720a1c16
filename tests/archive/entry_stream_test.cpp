// A member's bytes as the entry stream hands them on, from archives libarchive writes in
// memory: a sparse member's holes in whole reads of zero bytes, its end as a hole too.
#include "archive/entry_stream.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace sngcut {

namespace {

struct Region {
  int64_t offset;
  std::string data;
};

// A pax tar holding one sparse member "H" of `size` bytes, its data in `regions`.
std::vector<uint8_t> sparse_tar(int64_t size, const std::vector<Region>& regions) {
  std::vector<uint8_t> tar(size_t{1} << 20);
  size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_pax(writer);
  archive_write_open_memory(writer, tar.data(), tar.size(), &used);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "H");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_size(entry, size);
  for (const Region& region : regions) {
    archive_entry_sparse_add_entry(entry, region.offset, static_cast<int64_t>(region.data.size()));
  }
  archive_write_header(writer, entry);
  // The writer takes the whole file and keeps only the regions' bytes.
  const std::vector<char> zeros(size_t{1} << 20, 0);
  int64_t written = 0;
  const auto zeros_to = [&](int64_t end) {
    while (written < end) {
      const auto count = static_cast<size_t>(std::min<int64_t>(end - written, zeros.size()));
      written += archive_write_data(writer, zeros.data(), count);
    }
  };
  for (const Region& region : regions) {
    zeros_to(region.offset);
    written += archive_write_data(writer, region.data.data(), region.data.size());
  }
  zeros_to(size);
  archive_entry_free(entry);
  archive_write_close(writer);
  archive_write_free(writer);
  tar.resize(used);
  return tar;
}

TEST(EntryStream, HolesAreHandedOnInWholeReadsAndKeepTheirPlace) {
  constexpr int64_t kHole = int64_t{1} << 28;
  const struct {
    const char* name;
    std::vector<Region> regions;
    int64_t size;
  } cases[] = {
      {"a hole before one byte", {{0, "XMID"}, {kHole, "x"}}, kHole + 1},
      {"a hole at the end", {{0, "XMID"}}, kHole},
      {"a hole at the start", {{kHole, "XMIDTIMB"}}, kHole + 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> tar = sparse_tar(c.size, c.regions);
    archive* reader = archive_read_new();
    archive_read_support_format_tar(reader);
    ASSERT_EQ(archive_read_open_memory(reader, tar.data(), tar.size()), ARCHIVE_OK);
    archive_entry* entry = nullptr;
    ASSERT_EQ(archive_read_next_header(reader, &entry), ARCHIVE_OK);
    EntryStream stream(reader);
    std::vector<uint8_t> block(size_t{1} << 20);
    std::string data;  // the bytes other than zero, where they lie
    int64_t position = 0;
    int reads = 0;
    // A hole handed on a few bytes at a time would take a billion reads: give up long before.
    for (; reads < 5000; ++reads) {
      const int64_t count = stream.read(block.data(), block.size());
      ASSERT_GE(count, 0);
      if (count == 0) break;
      for (int64_t i = 0; i < count; ++i) {
        if (block[static_cast<size_t>(i)] != 0) {
          data += std::to_string(position + i) + ":" + static_cast<char>(block[i]) + " ";
        }
      }
      position += count;
    }
    EXPECT_LT(reads, 5000);
    EXPECT_EQ(position, c.size);
    EXPECT_FALSE(stream.damaged());
    std::string expected;
    for (const Region& region : c.regions) {
      for (size_t i = 0; i < region.data.size(); ++i) {
        expected +=
            std::to_string(region.offset + static_cast<int64_t>(i)) + ":" + region.data[i] + " ";
      }
    }
    EXPECT_EQ(data, expected);
    archive_read_free(reader);
  }
}

}  // namespace

}  // namespace sngcut
