// A one-line progress display on a terminal: bytes scanned of the total, songs, speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sngcut {

// Whether to draw the progress line: where it helps (a terminal, a large source), or as told.
enum class ProgressMode { kAuto, kAlways, kNever };

// The line itself, for `scanned` of `total` bytes after `seconds`; `total` is negative for a
// source whose size is unknown (a pipe), which gets no percentage. Sizes under 1 MiB are given
// in KiB, under 1 KiB in bytes. Where the line would not fit in `columns` less one, whole
// fields are left out, the least useful first: the speed, then the bytes of a share, then the
// songs; what is left is cut to fit. A width of 0 or less is unknown and leaves out nothing.
std::string progress_line(int64_t scanned, int64_t total, uint64_t songs, double seconds,
                          int columns = 0);

// The line once the scan is done and audio is still being rendered: `rendered` of `queued`
// songs, and the `seconds` of sound in their files, cut to fit as progress_line() is.
std::string rendering_line(uint64_t rendered, uint64_t queued, double seconds, int columns = 0);

// `line` cut to `columns` less one, so that the terminal never wraps it onto a new row; a width
// of 0 or less is unknown and cuts nothing.
std::string fit_to_width(std::string line, int columns);

class ProgressDisplay {
 public:
  using Clock = std::chrono::steady_clock;
  // How wide the terminal is now, in columns (0 if unknown); asked at each redraw, so that a
  // terminal made narrower is followed.
  using ColumnsOf = int (*)(FILE* terminal);

  // `erases_lines`: whether the terminal obeys the escape sequence that erases to the line's
  // end; where it doesn't, the line is overwritten with spaces instead.
  ProgressDisplay(FILE* terminal, int64_t total, ColumnsOf columns_of, bool erases_lines);

  // Redraws the line, at most ten times a second; for a source of unknown size only once it
  // has read enough for the figures to mean something.
  void update(int64_t scanned, uint64_t songs);
  // Redraws the line as the rendering after the scan stands, at most ten times a second but
  // where `first`: the line the scan left is replaced at once.
  void update_rendering(uint64_t rendered, uint64_t queued, double seconds, bool first = false);
  // Takes the line off the terminal, so that what is printed next starts a clean line.
  void erase();
  bool shown() const { return shown_; }

 private:
  // Draws `line` (built for the columns `columns_of_` gave) at `now`.
  void draw(std::string line, Clock::time_point now);

  FILE* terminal_;
  int64_t total_;
  ColumnsOf columns_of_;
  bool erases_lines_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  size_t drawn_ = 0;  // the columns the line on the terminal takes
  bool shown_ = false;
};

}  // namespace sngcut
