// Draws the progress line only where a run may take more than a moment and a terminal shows it.
#include "cli/progress_watcher.h"

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace sngcut {

namespace {

// The progress display is worth showing only where a run takes more than a moment.
constexpr int64_t kProgressMinimumSize = int64_t{64} << 20;

}  // namespace

bool shows_progress(ProgressMode mode, int64_t size, FILE* err) {
  if (mode != ProgressMode::kAuto) return mode == ProgressMode::kAlways;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string(term) == "dumb") return false;  // no cursor to move back
  return (size < 0 || size > kProgressMinimumSize) && platform::is_terminal(err);
}

ProgressWatcher::ProgressWatcher(FILE* terminal, int64_t total)
    : display_(terminal, total, platform::terminal_columns, platform::erases_lines(terminal)) {}

}  // namespace sngcut
