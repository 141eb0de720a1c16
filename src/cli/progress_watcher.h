// The progress line kept up to date while a run's sources are read, and whether it is drawn.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cli/progress.h"
#include "find/scanner.h"

namespace sngcut {

// Whether the progress line is drawn on `err` for sources of `size` bytes in all (-1: unknown,
// as for a pipe, whose line appears once it has been read far enough).
bool shows_progress(ProgressMode mode, int64_t size, FILE* err);

// Counts the bytes of every source of the run together, and the songs found.
class ProgressWatcher : public ReadObserver {
 public:
  ProgressWatcher(FILE* terminal, int64_t total);
  void read_up_to(int64_t offset) override {
    read_ = offset;
    display_.update(done_ + offset, songs_);
  }
  void next_source() {
    done_ += read_;
    read_ = 0;
  }
  void count_song() { ++songs_; }
  // A song handed to the audio workers, and one whose audio is written (or given up), with the
  // seconds of sound in it.
  void count_queued() { ++queued_; }
  void count_rendered(double seconds) {
    ++rendered_;
    audio_seconds_ += seconds;
    if (rendering_) display_.update_rendering(rendered_, queued_, audio_seconds_);
  }
  // The scan is done: from now on the line counts the songs rendered, while there are any to
  // wait for.
  void start_rendering() {
    rendering_ = rendered_ < queued_;
    if (rendering_) display_.update_rendering(rendered_, queued_, audio_seconds_, true);
  }
  void erase() { display_.erase(); }

 private:
  ProgressDisplay display_;
  bool rendering_ = false;
  uint64_t queued_ = 0;
  uint64_t rendered_ = 0;
  double audio_seconds_ = 0;
  int64_t done_ = 0;  // bytes of the sources before this one
  int64_t read_ = 0;  // of this one
  uint64_t songs_ = 0;
};

}  // namespace sngcut
