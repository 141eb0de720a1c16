// Tests of the progress line's text.
#include "cli/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, Cases) {
  constexpr int64_t kMiB = int64_t{1} << 20;
  struct {
    int64_t scanned, total;
    uint64_t songs;
    double seconds;
    const char* expected;
  } const cases[] = {
      {0, 100 * kMiB, 0, 0.0, "0.0 of 100.0 MiB scanned (0%), 0 songs, 0 MiB/s"},
      {50 * kMiB, 100 * kMiB, 1, 0.5, "50.0 of 100.0 MiB scanned (50%), 1 song, 100 MiB/s"},
      {3 * kMiB / 2, 4096 * kMiB, 12, 1.0, "1.5 of 4096.0 MiB scanned (0%), 12 songs, 2 MiB/s"},
      {100 * kMiB, 100 * kMiB, 2, 0.1, "100.0 of 100.0 MiB scanned (100%), 2 songs, 1000 MiB/s"},
      // A source that grew while it was read: never more than it shows.
      {(int64_t{5} << 30), (int64_t{5} << 30), 0, 2.0,
       "5120.0 of 5120.0 MiB scanned (100%), 0 songs, 2560 MiB/s"},
      // A pipe: no size to give a share of.
      {96 * kMiB, -1, 3, 2.0, "96.0 MiB scanned, 3 songs, 48 MiB/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_line(c.scanned, c.total, c.songs, c.seconds), c.expected);
  }
}

TEST(ProgressLine, FitsTheTerminalWithAColumnToSpare) {
  const std::string line = "50.0 of 100.0 MiB scanned (50%), 1 song, 100 MiB/s";
  struct {
    int columns;
    std::string expected;
  } const cases[] = {
      {0, line},  // width unknown
      {200, line},
      {static_cast<int>(line.size()) + 1, line},
      {static_cast<int>(line.size()), line.substr(0, line.size() - 1)},
      {40, line.substr(0, 39)},
      {1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_to_width(line, c.columns), c.expected) << c.columns;
}

}  // namespace
