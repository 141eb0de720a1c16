// Draws over the same terminal line with a carriage return, and erases it to the line's end.
#include "cli/progress.h"

#include <vector>

#include "platform/interrupt.h"

namespace sngcut {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kKiB = 1024.0;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char* kEraseLine = "\r\033[K";
// A source of unknown size shows its line from here on; a short one never needs it.
constexpr int64_t kUnknownSizeShownFrom = int64_t{64} << 20;

// "553.0 of 2048.0 MiB", "4.0 of 4.0 KiB", "308 of 308 bytes", or without a total "96.0 MiB":
// in the unit that suits the larger figure.
std::string sizes(int64_t scanned, int64_t total) {
  const int64_t larger = total < 0 ? scanned : total;
  char text[80];
  if (larger < 1024) {
    const long long done = scanned;
    if (total < 0) {
      std::snprintf(text, sizeof text, "%lld bytes", done);
    } else {
      std::snprintf(text, sizeof text, "%lld of %lld bytes", done, static_cast<long long>(total));
    }
    return text;
  }
  const double unit = larger < (int64_t{1} << 20) ? kKiB : kMiB;
  const char* name = unit == kKiB ? "KiB" : "MiB";
  if (total < 0) {
    std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(scanned) / unit, name);
  } else {
    std::snprintf(text, sizeof text, "%.1f of %.1f %s", static_cast<double>(scanned) / unit,
                  static_cast<double>(total) / unit, name);
  }
  return text;
}

}  // namespace

std::string progress_line(int64_t scanned, int64_t total, uint64_t songs, double seconds,
                          int columns) {
  const double speed = seconds > 0 ? static_cast<double>(scanned) / kMiB / seconds : 0;
  char figure[64];
  std::snprintf(figure, sizeof figure, "%llu song%s", static_cast<unsigned long long>(songs),
                songs == 1 ? "" : "s");
  const std::string song_count = figure;
  std::snprintf(figure, sizeof figure, "%.0f MiB/s", speed);
  const std::string rate = figure;
  // The lines from all fields to the fewest, each without the least useful field of the one
  // before.
  std::vector<std::string> lines;
  if (total < 0) {
    const std::string bytes = sizes(scanned, total) + " scanned";
    lines = {bytes + ", " + song_count + ", " + rate, bytes + ", " + song_count, bytes};
  } else {
    const int percent = total > 0 ? static_cast<int>(scanned * 100 / total) : 100;
    const std::string share = std::to_string(percent) + "%";
    const std::string bytes = sizes(scanned, total) + " scanned (" + share + ")";
    lines = {bytes + ", " + song_count + ", " + rate, bytes + ", " + song_count,
             share + " scanned, " + song_count, share + " scanned"};
  }
  for (const std::string& line : lines) {
    if (columns <= 0 || line.size() < static_cast<size_t>(columns)) return line;
  }
  return fit_to_width(lines.back(), columns);
}

std::string rendering_line(uint64_t rendered, uint64_t queued, double seconds, int columns) {
  char line[128];
  std::snprintf(line, sizeof line, "%llu of %llu song%s rendered, %.0f s of audio",
                static_cast<unsigned long long>(rendered), static_cast<unsigned long long>(queued),
                queued == 1 ? "" : "s", seconds);
  return fit_to_width(line, columns);
}

std::string fit_to_width(std::string line, int columns) {
  // The line is ASCII: a byte is a column.
  if (columns > 0 && line.size() > static_cast<size_t>(columns - 1)) line.resize(columns - 1);
  return line;
}

ProgressDisplay::ProgressDisplay(FILE* terminal, int64_t total, ColumnsOf columns_of,
                                 bool erases_lines)
    : terminal_(terminal),
      total_(total),
      columns_of_(columns_of),
      erases_lines_(erases_lines),
      start_(Clock::now()),
      last_draw_(start_ - kRedrawInterval) {}

void ProgressDisplay::update(int64_t scanned, uint64_t songs) {
  if (total_ < 0 && scanned < kUnknownSizeShownFrom) return;
  const Clock::time_point now = Clock::now();
  if (now - last_draw_ < kRedrawInterval) return;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  draw(progress_line(scanned, total_, songs, seconds, columns_of_(terminal_)), now);
}

void ProgressDisplay::update_rendering(uint64_t rendered, uint64_t queued, double seconds,
                                       bool first) {
  const Clock::time_point now = Clock::now();
  if (!first && now - last_draw_ < kRedrawInterval) return;
  draw(rendering_line(rendered, queued, seconds, columns_of_(terminal_)), now);
}

void ProgressDisplay::draw(std::string line, Clock::time_point now) {
  if (erases_lines_) {
    std::fprintf(terminal_, "%s%s", kEraseLine, line.c_str());
  } else {
    // Spaces over what is left of a longer line before; the cursor ends after them.
    const size_t width = line.size();
    if (width < drawn_) line.append(drawn_ - width, ' ');
    std::fprintf(terminal_, "\r%s", line.c_str());
  }
  drawn_ = line.size();
  std::fflush(terminal_);
  last_draw_ = now;
  if (!shown_) erase_on_interrupt(fileno(terminal_));
  shown_ = true;
}

void ProgressDisplay::erase() {
  if (!shown_) return;
  if (erases_lines_) {
    std::fputs(kEraseLine, terminal_);
  } else {
    std::fprintf(terminal_, "\r%s\r", std::string(drawn_, ' ').c_str());
  }
  std::fflush(terminal_);
  drawn_ = 0;
  erase_on_interrupt(-1);
  shown_ = false;
}

}  // namespace sngcut
