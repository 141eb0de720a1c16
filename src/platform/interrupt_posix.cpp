// What a signal does on POSIX systems. Its handler may only touch what is async-signal-safe: a
// fixed buffer, flags, unlinkat(), write(), sigaction(), raise().
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>

#include "platform/interrupt.h"
#include "platform/long_path_posix.h"

namespace sngcut {

namespace {

const int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The one piece of global state: what the handler must remove, a file for each thread that
// writes them (the run's, and the workers that write audio), and the terminal to clean. Each
// file is a name in a folder: the whole path and the current folder, or past PATH_MAX, which no
// call takes whole, its last name and a handle of its folder.
constexpr int kPendingSlots = 72;
char g_pending_names[kPendingSlots][4096];
std::atomic<int> g_pending_folders[kPendingSlots];  // AT_FDCWD, or the folder's handle
std::atomic<bool> g_pending[kPendingSlots];         // set once its name is whole
std::atomic<bool> g_slot_taken[kPendingSlots];
volatile sig_atomic_t g_progress_fd = -1;  // where a progress line is shown, or -1
bool g_sigpipe_ignored_at_start = false;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "read in a signal's handler");

// The slot of the thread that notes its file, taken at its first note and given back when it
// ends; none (-1) when every slot is taken.
struct PendingSlot {
  int index = -1;
  PendingSlot() {
    for (int i = 0; i < kPendingSlots && index < 0; ++i) {
      if (!g_slot_taken[i].exchange(true)) index = i;
    }
    if (index >= 0) g_pending_folders[index] = AT_FDCWD;  // no folder held yet
  }
  ~PendingSlot() {
    if (index < 0) return;
    g_pending[index] = false;
    const int folder = g_pending_folders[index].exchange(AT_FDCWD);
    if (folder != AT_FDCWD) close(folder);
    g_slot_taken[index] = false;
  }
};

PendingSlot& pending_slot() {
  thread_local PendingSlot slot;
  return slot;
}

constexpr char kEraseLine[] = "\r\033[K";

// Removes the files being written and erases the progress line; async-signal-safe.
void clean_up() {
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pending[i]) unlinkat(g_pending_folders[i], g_pending_names[i], 0);
  }
  const int progress_fd = g_progress_fd;
  if (progress_fd >= 0) {
    const ssize_t ignored = write(progress_fd, kEraseLine, sizeof kEraseLine - 1);
    (void)ignored;
  }
}

// Dies of the signal, by its default action.
void raise_by_default(int signal_number) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
}

// Cleans up, then dies of the signal itself: a shell running sngcut in a loop sees that its
// child was interrupted and stops, where an exit with 128 + N would only look like a failure.
extern "C" void on_interrupt(int signal_number) {
  clean_up();
  raise_by_default(signal_number);
}

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kHandledSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void install_interrupt_handlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  action.sa_mask = handled_signals();  // one handler at a time
  for (int signal_number : kHandledSignals) {
    // A signal ignored by whoever started sngcut (SIGHUP under nohup, SIGINT in a background
    // job) stays ignored: they asked for the run to survive it.
    struct sigaction before;
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
  // A reader that goes away (| head, a closed pager) makes writes to standard output fail
  // instead of killing the run: the songs still get written.
  g_sigpipe_ignored_at_start = signal(SIGPIPE, SIG_IGN) == SIG_IGN;
}

void end_by_broken_pipe() {
  clean_up();
  raise_by_default(SIGPIPE);
}

bool broken_pipe_ends_quietly() {
  return !g_sigpipe_ignored_at_start;
}

InterruptBlock::InterruptBlock() {
  const sigset_t set = handled_signals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &set, &before);
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    if (sigismember(&before, kHandledSignals[i]) == 0) blocked_here_ |= 1u << i;
  }
}

InterruptBlock::~InterruptBlock() {
  sigset_t set;
  sigemptyset(&set);
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    if ((blocked_here_ & 1u << i) != 0) sigaddset(&set, kHandledSignals[i]);
  }
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void remove_on_interrupt(const std::string& path) {
  keep_on_interrupt();
  const int slot = pending_slot().index;
  if (slot < 0) return;
  long_path::PathAt at(path);
  // A folder that can't be opened holds no file to remove.
  const size_t size = std::strlen(at.name());
  if (!at.reached() || size >= sizeof g_pending_names[slot]) return;
  std::memcpy(g_pending_names[slot], at.name(), size + 1);
  g_pending_folders[slot] = at.release();
  g_pending[slot] = true;
}

void keep_on_interrupt() {
  const int slot = pending_slot().index;
  if (slot < 0) return;
  g_pending[slot] = false;
  const int folder = g_pending_folders[slot].exchange(AT_FDCWD);
  if (folder != AT_FDCWD) close(folder);
}

void erase_on_interrupt(int descriptor) {
  g_progress_fd = descriptor;
}

}  // namespace sngcut
