// Tests of the progress line's text.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace sngcut {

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
      // Small sources in KiB, smaller ones in bytes.
      {2048, 4096, 0, 0.0, "2.0 of 4.0 KiB scanned (50%), 0 songs, 0 MiB/s"},
      {4096, 4096, 1, 0.0, "4.0 of 4.0 KiB scanned (100%), 1 song, 0 MiB/s"},
      {kMiB - 1, kMiB - 1, 0, 0.0, "1024.0 of 1024.0 KiB scanned (100%), 0 songs, 0 MiB/s"},
      {kMiB, kMiB, 0, 0.0, "1.0 of 1.0 MiB scanned (100%), 0 songs, 0 MiB/s"},
      {308, 308, 1, 0.0, "308 of 308 bytes scanned (100%), 1 song, 0 MiB/s"},
      {0, 0, 0, 0.0, "0 of 0 bytes scanned (100%), 0 songs, 0 MiB/s"},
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

// At a narrow width whole fields go, the least useful first, so that no figure is cut in two.
TEST(ProgressLine, LeavesOutWholeFieldsToFit) {
  constexpr int64_t kMiB = int64_t{1} << 20;
  const std::string full = "110.0 of 200.0 MiB scanned (55%), 8 songs, 1749 MiB/s";
  struct {
    int64_t total;
    int columns;
    std::string expected;
  } const cases[] = {
      {200 * kMiB, 0, full},
      {200 * kMiB, static_cast<int>(full.size()) + 1, full},
      {200 * kMiB, static_cast<int>(full.size()), "110.0 of 200.0 MiB scanned (55%), 8 songs"},
      {200 * kMiB, 42, "110.0 of 200.0 MiB scanned (55%), 8 songs"},
      {200 * kMiB, 41, "55% scanned, 8 songs"},
      {200 * kMiB, 40, "55% scanned, 8 songs"},
      {200 * kMiB, 21, "55% scanned, 8 songs"},
      {200 * kMiB, 20, "55% scanned"},
      {200 * kMiB, 12, "55% scanned"},
      {200 * kMiB, 11, "55% scanne"},
      {200 * kMiB, 1, ""},
      // A pipe keeps its bytes, then its songs.
      {-1, 0, "110.0 MiB scanned, 8 songs, 1749 MiB/s"},
      {-1, 30, "110.0 MiB scanned, 8 songs"},
      {-1, 20, "110.0 MiB scanned"},
      {-1, 10, "110.0 MiB"},
  };
  for (const auto& c : cases) {
    const double seconds = 110.0 / 1749.0;
    EXPECT_EQ(progress_line(110 * kMiB, c.total, 8, seconds, c.columns), c.expected)
        << c.total << " at " << c.columns;
  }
}

// A console that takes no escape sequences gets its line overwritten with spaces instead.
TEST(ProgressDisplay, WithoutEscapesOverwritesWithSpaces) {
  for (const bool erases_lines : {true, false}) {
    FILE* terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    {
      ProgressDisplay display(
          terminal, 100, [](FILE*) { return 0; }, erases_lines);
      display.update(50, 1);  // the first update is drawn at once
      EXPECT_TRUE(display.shown());
      display.erase();
      EXPECT_FALSE(display.shown());
    }
    std::rewind(terminal);
    std::string shown;
    for (int c; (c = std::fgetc(terminal)) != EOF;) shown += static_cast<char>(c);
    std::fclose(terminal);
    const std::string line = "50 of 100 bytes scanned (50%), 1 song, ";
    ASSERT_EQ(shown.find(line), erases_lines ? 4u : 1u) << shown;
    if (erases_lines) {
      EXPECT_EQ(shown.substr(0, 4), "\r\033[K");
      EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");
    } else {
      EXPECT_EQ(shown.find('\033'), std::string::npos) << shown;
      const size_t drawn = shown.find('\r', 1) - 1;  // the line, up to its erasure
      EXPECT_EQ(shown.substr(drawn + 1), "\r" + std::string(drawn, ' ') + "\r");
    }
  }
}

// Once the scan is done and audio is still being rendered: the songs rendered of those queued,
// and the seconds of sound, cut to the terminal as the scan's line is.
TEST(ProgressLine, CountsTheSongsRendered) {
  const struct {
    uint64_t rendered, queued;
    double seconds;
    int columns;
    const char* line;
  } cases[] = {
      {0, 1, 0, 0, "0 of 1 song rendered, 0 s of audio"},
      {12, 40, 431.4, 80, "12 of 40 songs rendered, 431 s of audio"},
      {12, 40, 431.4, 20, "12 of 40 songs rend"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rendering_line(c.rendered, c.queued, c.seconds, c.columns), c.line);
  }
}

}  // namespace

}  // namespace sngcut
