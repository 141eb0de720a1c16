// Draws over the same terminal line with a carriage return, and erases it to the line's end.
#include "progress.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char* kEraseLine = "\r\033[K";

}  // namespace

std::string progress_line(int64_t scanned, int64_t total, uint64_t songs, double seconds) {
  const int percent = total > 0 ? static_cast<int>(scanned * 100 / total) : 100;
  const double speed = seconds > 0 ? static_cast<double>(scanned) / kMiB / seconds : 0;
  char line[160];
  std::snprintf(line, sizeof line, "%.1f of %.1f MiB scanned (%d%%), %llu song%s, %.0f MiB/s",
                static_cast<double>(scanned) / kMiB, static_cast<double>(total) / kMiB, percent,
                static_cast<unsigned long long>(songs), songs == 1 ? "" : "s", speed);
  return line;
}

ProgressDisplay::ProgressDisplay(FILE* terminal, int64_t total)
    : terminal_(terminal),
      total_(total),
      start_(Clock::now()),
      last_draw_(start_ - kRedrawInterval) {}

void ProgressDisplay::update(int64_t scanned, uint64_t songs) {
  const Clock::time_point now = Clock::now();
  if (now - last_draw_ < kRedrawInterval) return;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(terminal_, "%s%s", kEraseLine,
               progress_line(scanned, total_, songs, seconds).c_str());
  std::fflush(terminal_);
  last_draw_ = now;
  shown_ = true;
}

void ProgressDisplay::erase() {
  if (!shown_) return;
  std::fputs(kEraseLine, terminal_);
  std::fflush(terminal_);
  shown_ = false;
}
