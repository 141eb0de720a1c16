// Tests of reading --songs's list of song numbers and ranges.
#include "cli/song_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sngcut {

namespace {

// The list as "first-last" pairs, to compare at a glance.
std::string shown(const SongList& list) {
  std::string text;
  for (const SongRange& range : list.ranges) {
    if (!text.empty()) text += ',';
    text += std::to_string(range.first) + '-' +
            (range.last == UINT64_MAX ? std::string() : std::to_string(range.last));
  }
  return text;
}

TEST(SongList, ReadsNumbersAndRangesSortedAndMerged) {
  struct {
    const char* text;
    const char* ranges;  // as shown() gives them
  } const cases[] = {
      {"4", "4-4"},          {"0,3-5", "0-0,3-5"},
      {"3-5,0", "0-0,3-5"},  {"5-5", "5-5"},
      {"1,2,3", "1-3"},                             // neighbours are one range
      {"2-6,4-9,1", "1-9"},                         // overlaps too
      {"7,7,7", "7-7"},      {"10-,3", "3-3,10-"},  // "10-" is 10 onwards
      {"4-,9-12,2-5", "2-"},                        // an open range swallows what follows it
      {"007", "7-7"},        {"18446744073709551615", "18446744073709551615-"},
  };
  for (const auto& c : cases) {
    SongList list;
    EXPECT_EQ(parse_song_list(c.text, &list), "") << c.text;
    EXPECT_EQ(shown(list), c.ranges) << c.text;
  }
}

TEST(SongList, SaysWhatIsWrongWithABadList) {
  struct {
    const char* text;
    const char* problem;
  } const cases[] = {
      {"", "an empty item between commas"},
      {"0,,3", "an empty item between commas"},
      {"1,", "an empty item between commas"},
      {",1", "an empty item between commas"},
      {"5-3", "the range 5-3 runs backwards"},
      {"x", "'x' is no song number or range"},
      {"1,a-3", "'a-3' is no song number or range"},
      {"-3", "'-3' is no song number or range"},
      {"1-2-3", "'1-2-3' is no song number or range"},
      {" 1", "' 1' is no song number or range"},
      {"+1", "'+1' is no song number or range"},
      {"18446744073709551616", "'18446744073709551616' is no song number or range"},
  };
  for (const auto& c : cases) {
    SongList list;
    list.ranges = {{1, 2}};
    EXPECT_EQ(parse_song_list(c.text, &list), c.problem) << '"' << c.text << '"';
    EXPECT_EQ(shown(list), "1-2") << "a bad list leaves the one before: " << c.text;
  }
}

TEST(SongList, HoldsTheNumbersOfItsRangesAndNoOthers) {
  SongList list;
  ASSERT_EQ(parse_song_list("0,3-5,9,20-", &list), "");
  std::vector<uint64_t> held;
  for (uint64_t n = 0; n < 25; ++n) {
    if (list.contains(n)) held.push_back(n);
  }
  EXPECT_EQ(held, (std::vector<uint64_t>{0, 3, 4, 5, 9, 20, 21, 22, 23, 24}));
  EXPECT_TRUE(list.contains(UINT64_MAX));
  EXPECT_FALSE(SongList{}.contains(0));
}

}  // namespace

}  // namespace sngcut
