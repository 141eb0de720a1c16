// What happens when a signal ends the run: the song file being written is removed.
#pragma once

#include <string>

namespace sngcut {

// SIGINT, SIGTERM and SIGHUP remove the file named by remove_on_interrupt(), erase the progress
// line, and end the process by the signal, so its parent sees it was killed by it (status
// 128 + N in a shell); those that were ignored when the process began stay ignored. SIGXFSZ
// and SIGPIPE are ignored, so that a write past the file size limit or to a reader that went
// away fails with an error instead of killing the process. On Windows, Ctrl+C and the other
// console events remove the file and exit with 130 or 129.
void install_interrupt_handlers();

// Ends the process as SIGPIPE would have, once a reader that went away left nothing to do:
// cleans up as a signal does, then re-raises SIGPIPE with its default action, so that a shell
// (with pipefail) sees 128 + 13, as it does of GNU tools. Windows has no SIGPIPE: there it
// returns, and the caller exits with that status itself.
void end_by_broken_pipe();

// Whether a reader that went away would have ended the process by SIGPIPE: false where SIGPIPE
// was ignored when the process began (`trap '' PIPE`), whose starter asked to see the write
// fail instead, as GNU tools then report it. True on Windows, and before the handlers are set.
bool broken_pipe_ends_quietly();

// Blocks the handled signals for its lifetime, so that creating or renaming a file and noting
// it happen together. Blocks nest: one ends by putting back what it found. On POSIX it is the
// calling thread's mask: threads started inside a block keep the signals blocked, so that they
// all go to the thread that writes the files.
class InterruptBlock {
 public:
  InterruptBlock();
  ~InterruptBlock();
  InterruptBlock(const InterruptBlock&) = delete;
  InterruptBlock& operator=(const InterruptBlock&) = delete;

 private:
  // On POSIX, which of the handled signals this block blocked (bit i for the i-th), so that it
  // unblocks only those: the ones blocked before it began stay blocked.
  unsigned blocked_here_ = 0;
};

// The file a signal removes; one at a time for each thread (on Windows, where only the run's
// thread writes files, one in all). Call inside an InterruptBlock.
void remove_on_interrupt(const std::string& path);
// No file of this thread's to remove any more. Call inside an InterruptBlock.
void keep_on_interrupt();

// A progress line is on the terminal at `descriptor` (-1: none), to be erased if a signal ends
// the run.
void erase_on_interrupt(int descriptor);

}  // namespace sngcut
