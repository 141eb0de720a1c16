// Draws over the same terminal line with a carriage return, and erases it to the line's end.
#include "cli/progress.h"

#include "platform/interrupt.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char* kEraseLine = "\r\033[K";
// A source of unknown size shows its line from here on; a short one never needs it.
constexpr int64_t kUnknownSizeShownFrom = int64_t{64} << 20;

}  // namespace

std::string progress_line(int64_t scanned, int64_t total, uint64_t songs, double seconds) {
  const double speed = seconds > 0 ? static_cast<double>(scanned) / kMiB / seconds : 0;
  const unsigned long long song_count = songs;
  const char* plural = songs == 1 ? "" : "s";
  char line[160];
  if (total < 0) {
    std::snprintf(line, sizeof line, "%.1f MiB scanned, %llu song%s, %.0f MiB/s",
                  static_cast<double>(scanned) / kMiB, song_count, plural, speed);
  } else {
    const int percent = total > 0 ? static_cast<int>(scanned * 100 / total) : 100;
    std::snprintf(line, sizeof line, "%.1f of %.1f MiB scanned (%d%%), %llu song%s, %.0f MiB/s",
                  static_cast<double>(scanned) / kMiB, static_cast<double>(total) / kMiB, percent,
                  song_count, plural, speed);
  }
  return line;
}

std::string fit_to_width(std::string line, int columns) {
  // The line is ASCII: a byte is a column.
  if (columns > 0 && line.size() > static_cast<size_t>(columns - 1)) line.resize(columns - 1);
  return line;
}

ProgressDisplay::ProgressDisplay(FILE* terminal, int64_t total, ColumnsOf columns_of)
    : terminal_(terminal),
      total_(total),
      columns_of_(columns_of),
      start_(Clock::now()),
      last_draw_(start_ - kRedrawInterval) {}

void ProgressDisplay::update(int64_t scanned, uint64_t songs) {
  if (total_ < 0 && scanned < kUnknownSizeShownFrom) return;
  const Clock::time_point now = Clock::now();
  if (now - last_draw_ < kRedrawInterval) return;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::string line =
      fit_to_width(progress_line(scanned, total_, songs, seconds), columns_of_(terminal_));
  std::fprintf(terminal_, "%s%s", kEraseLine, line.c_str());
  std::fflush(terminal_);
  last_draw_ = now;
  if (!shown_) erase_on_interrupt(fileno(terminal_));
  shown_ = true;
}

void ProgressDisplay::erase() {
  if (!shown_) return;
  std::fputs(kEraseLine, terminal_);
  std::fflush(terminal_);
  erase_on_interrupt(-1);
  shown_ = false;
}
