// Where a ZIP's members lie in its file, from ZIPs built here: a program in front counted in
// the offsets (zip -A) or not (cat), a comment after the end record, and ZIPs whose directory
// can't be followed; and whether a file has room for a song, or a song's start, outside its
// members.
#include "archive_rules/zip_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace sngcut {

namespace {

using Bytes = std::vector<uint8_t>;

void put(Bytes* bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// `front` bytes, then a ZIP of stored members of `sizes`, its offsets counted from the ZIP's
// start or, with `counted`, from the file's; then `comment`. With `zip64`, as ZIP64 writes it:
// the sizes, offsets and counts in its extra fields and end records, 0xFFFFFFFF (0xFFFF) in
// their old places.
Bytes zip_file(size_t front, const std::vector<uint32_t>& sizes, bool counted,
               const std::string& comment = "", bool zip64 = false) {
  Bytes file(front, 'P'), directory;
  const auto put64 = [](Bytes* bytes, uint64_t value) {
    put(bytes, static_cast<uint32_t>(value), 4);
    put(bytes, static_cast<uint32_t>(value >> 32), 4);
  };
  const uint32_t wide = 0xFFFFFFFFu;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const uint32_t local = static_cast<uint32_t>(file.size() - (counted ? 0 : front));
    put(&file, 0x04034B50, 4);
    file.resize(file.size() + 14, 0);
    put(&file, sizes[i], 4);  // packed
    put(&file, sizes[i], 4);
    put(&file, 1, 2);  // the name's length
    put(&file, 0, 2);
    file.push_back(static_cast<uint8_t>('A' + i % 26));
    file.resize(file.size() + sizes[i], 'd');
    put(&directory, 0x02014B50, 4);
    directory.resize(directory.size() + 16, 0);
    put(&directory, zip64 ? wide : sizes[i], 4);
    put(&directory, zip64 ? wide : sizes[i], 4);
    put(&directory, 1, 2);
    put(&directory, zip64 ? 28 : 0, 2);  // the extra field's length
    directory.resize(directory.size() + 10, 0);
    put(&directory, zip64 ? wide : local, 4);
    directory.push_back(static_cast<uint8_t>('A' + i % 26));
    if (zip64) {
      put(&directory, 0x0001, 2);
      put(&directory, 24, 2);
      put64(&directory, sizes[i]);
      put64(&directory, sizes[i]);
      put64(&directory, local);
    }
  }
  const uint32_t directory_at = static_cast<uint32_t>(file.size() - (counted ? 0 : front));
  file.insert(file.end(), directory.begin(), directory.end());
  if (zip64) {
    const uint64_t record_at = file.size() - (counted ? 0 : front);
    put(&file, 0x06064B50, 4);
    put64(&file, 44);
    put(&file, 45, 2);
    put(&file, 45, 2);
    put(&file, 0, 4);
    put(&file, 0, 4);
    put64(&file, sizes.size());
    put64(&file, sizes.size());
    put64(&file, directory.size());
    put64(&file, directory_at);
    put(&file, 0x07064B50, 4);
    put(&file, 0, 4);
    put64(&file, record_at);
    put(&file, 1, 4);
  }
  put(&file, 0x06054B50, 4);
  put(&file, 0, 4);
  put(&file, zip64 ? 0xFFFF : static_cast<uint32_t>(sizes.size()), 2);
  put(&file, zip64 ? 0xFFFF : static_cast<uint32_t>(sizes.size()), 2);
  put(&file, zip64 ? wide : static_cast<uint32_t>(directory.size()), 4);
  put(&file, zip64 ? wide : directory_at, 4);
  put(&file, static_cast<uint32_t>(comment.size()), 2);
  file.insert(file.end(), comment.begin(), comment.end());
  return file;
}

// Reads of `file`, which outlives them.
ReadAt reads_of(const Bytes& file) {
  return [&file](uint8_t* data, size_t size, int64_t offset) -> int64_t {
    if (offset < 0 || static_cast<size_t>(offset) > file.size()) return -1;
    const size_t count = std::min(size, file.size() - static_cast<size_t>(offset));
    std::memcpy(data, file.data() + offset, count);
    return static_cast<int64_t>(count);
  };
}

bool ranges_of(const Bytes& file, std::vector<ByteRange>* ranges) {
  return zip_member_ranges(reads_of(file), static_cast<int64_t>(file.size()), ranges);
}

TEST(ZipLayout, FindsEachMemberWhereverThePrefixWasCounted) {
  for (const bool counted : {false, true}) {
    for (const std::string& comment : {std::string(), std::string(300, 'c')}) {
      SCOPED_TRACE(std::string(counted ? "counted" : "not counted") + ", comment " +
                   std::to_string(comment.size()));
      const Bytes file = zip_file(1000, {500, 70}, counted, comment);
      std::vector<ByteRange> ranges;
      ASSERT_TRUE(ranges_of(file, &ranges));
      ASSERT_EQ(ranges.size(), 3u);  // both members, then the directory and end record
      EXPECT_EQ(ranges[0].begin, 1000);
      EXPECT_EQ(ranges[0].end, 1000 + 31 + 500);
      EXPECT_EQ(ranges[1].begin, 1531);
      EXPECT_EQ(ranges[1].end, 1531 + 31 + 70);
      EXPECT_EQ(ranges[2].begin, 1632);
      EXPECT_EQ(ranges[2].end, static_cast<int64_t>(file.size()));
      EXPECT_TRUE(in_ranges(ranges, 1000));
      EXPECT_FALSE(in_ranges(ranges, 999));
      EXPECT_TRUE(has_bytes_outside(ranges, static_cast<int64_t>(file.size())));
    }
  }
}

TEST(ZipLayout, FollowsZip64AndCountsOf0xFFFF) {
  const struct {
    const char* name;
    std::vector<uint32_t> sizes;
    bool zip64;
  } cases[] = {
      {"ZIP64", {500, 70}, true},
      // A count of 0xFFFF with no ZIP64 locator is the count itself.
      {"65,535 members", std::vector<uint32_t>(65535, 1), false},
      {"65,534 members", std::vector<uint32_t>(65534, 1), false},
  };
  for (const auto& c : cases) {
    for (const bool counted : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (counted ? ", counted" : ", not counted"));
      const Bytes file = zip_file(1000, c.sizes, counted, "", c.zip64);
      std::vector<ByteRange> ranges;
      ASSERT_TRUE(ranges_of(file, &ranges));
      ASSERT_EQ(ranges.size(), c.sizes.size() + 1);
      EXPECT_EQ(ranges[0].begin, 1000);
      EXPECT_EQ(ranges[0].end, 1000 + 31 + c.sizes[0]);
      EXPECT_EQ(ranges[c.sizes.size() - 1].end, ranges[c.sizes.size()].begin);
      EXPECT_EQ(ranges.back().end, static_cast<int64_t>(file.size()));
      EXPECT_TRUE(has_bytes_outside(ranges, static_cast<int64_t>(file.size())));
    }
  }
}

TEST(ZipLayout, TellsNothingOfAZipItCantFollow) {
  Bytes zip64 = zip_file(0, {10}, true);
  std::memset(&zip64[zip64.size() - 6], 0xFF, 4);  // the directory's offset, in ZIP64
  Bytes cut = zip_file(0, {10}, true);
  cut.erase(cut.begin() + 41, cut.begin() + 60);  // the directory no longer where it says
  std::vector<ByteRange> ranges;
  EXPECT_FALSE(ranges_of(Bytes(5000, 'x'), &ranges));
  EXPECT_FALSE(ranges_of(zip64, &ranges));
  EXPECT_FALSE(ranges_of(cut, &ranges));
  // ZIP64 whose locator is lost, and whose record is not where it says or before the locator.
  Bytes no_locator = zip_file(0, {10}, true, "", true);
  no_locator[no_locator.size() - 22 - 20] = 'x';
  EXPECT_FALSE(ranges_of(no_locator, &ranges));
  Bytes no_record = zip_file(0, {10}, true, "", true);
  no_record[no_record.size() - 22 - 20 - 56] = 'x';
  EXPECT_FALSE(ranges_of(no_record, &ranges));
  EXPECT_FALSE(ranges_of(Bytes(10, 'x'), &ranges));
}

TEST(ZipLayout, APlainZipHasNoRoomForASongOutsideItsMembers) {
  const Bytes file = zip_file(0, {500, 70}, true);
  std::vector<ByteRange> ranges;
  ASSERT_TRUE(ranges_of(file, &ranges));
  EXPECT_FALSE(has_bytes_outside(ranges, static_cast<int64_t>(file.size())));
  EXPECT_TRUE(has_bytes_outside(ranges, static_cast<int64_t>(file.size()) + 32));
  EXPECT_TRUE(has_bytes_outside({{40, 100}}, 100));
  EXPECT_FALSE(has_bytes_outside({{31, 100}}, 100));
}

TEST(ZipLayout, TellsASongsStartOutsideTheMembersFromPadding) {
  // A gap of 2 MiB around a piece's edge, a member's range, then a short gap after.
  const int64_t edge = int64_t{1} << 20;
  const struct {
    const char* name;
    int64_t form_at;  // -1: none
    bool expected;
  } cases[] = {{"zero bytes only", -1, false},
               {"FORM in the first gap", 100, true},
               {"FORM across the edge of a piece", edge - 2, true},
               {"FORM in a member", (int64_t{2} << 20) + 10, false},
               {"FORM in the last gap", (int64_t{2} << 20) + 1000 + 5, true}};
  for (const auto& c : cases) {
    Bytes file(static_cast<size_t>((int64_t{2} << 20) + 1000 + 40), 0);
    if (c.form_at >= 0) std::memcpy(file.data() + c.form_at, "FORM", 4);
    const std::vector<ByteRange> members = {{int64_t{2} << 20, (int64_t{2} << 20) + 1000}};
    EXPECT_EQ(form_outside(reads_of(file), members, static_cast<int64_t>(file.size())), c.expected)
        << c.name;
  }
}

}  // namespace

}  // namespace sngcut
