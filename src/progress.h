// A one-line progress display on a terminal: bytes scanned of the total, songs, speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// The line itself, for `scanned` of `total` bytes after `seconds`.
std::string progress_line(int64_t scanned, int64_t total, uint64_t songs, double seconds);

class ProgressDisplay {
 public:
  using Clock = std::chrono::steady_clock;

  ProgressDisplay(FILE* terminal, int64_t total);

  // Redraws the line, at most ten times a second.
  void update(int64_t scanned, uint64_t songs);
  // Takes the line off the terminal, so that what is printed next starts a clean line.
  void erase();

 private:
  FILE* terminal_;
  int64_t total_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  bool shown_ = false;
};
