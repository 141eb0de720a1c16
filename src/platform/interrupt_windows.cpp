// What happens when a console event (Ctrl+C, Ctrl+Break, closing the window, logging off or
// shutting down) ends the run on Windows: the song file being written is removed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/interrupt.h"
#include "platform/utf8_windows.h"

namespace sngcut {

namespace {

// The status of a run ended by Ctrl+C or Ctrl+Break, and by the other events: 128 + SIGINT and
// 128 + SIGHUP, as on POSIX.
constexpr UINT kInterruptedStatus = 128 + 2;
constexpr UINT kHungUpStatus = 128 + 1;

// What the handler must remove. Windows runs the handler on a thread of its own, so a lock,
// not a signal mask, keeps it from running while a file is created or renamed and noted. A
// critical section may be entered again by its owner, so that blocks may nest.
struct PendingFile {
  PendingFile() { InitializeCriticalSection(&lock); }

  CRITICAL_SECTION lock;
  wchar_t path[32768];  // the longest path Windows takes
  bool pending = false;
};

PendingFile& pending_file() {
  static PendingFile file;
  return file;
}

BOOL WINAPI on_console_event(DWORD event) {
  UINT status;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      status = kInterruptedStatus;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      status = kHungUpStatus;
      break;
    default:
      return FALSE;
  }
  PendingFile& file = pending_file();
  // Held until the process is gone, so that the main thread notes no new file meanwhile.
  EnterCriticalSection(&file.lock);
  if (file.pending) DeleteFileW(file.path);
  ExitProcess(status);
}

}  // namespace

void install_interrupt_handlers() {
  pending_file();  // made now, not first in the handler's thread
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

// No signal to die of: the caller exits with 128 + 13, the status a POSIX shell would show.
void end_by_broken_pipe() {}

bool broken_pipe_ends_quietly() {
  return true;
}

InterruptBlock::InterruptBlock() {
  EnterCriticalSection(&pending_file().lock);
}

InterruptBlock::~InterruptBlock() {
  LeaveCriticalSection(&pending_file().lock);
}

void remove_on_interrupt(const std::string& path) {
  PendingFile& file = pending_file();
  file.pending = false;
  const std::wstring name = wide(path);
  // A path too long for the buffer is not noted; the file would stay behind after an event.
  if (name.empty() || name.size() >= sizeof file.path / sizeof file.path[0]) return;
  name.copy(file.path, name.size());
  file.path[name.size()] = L'\0';
  file.pending = true;
}

void keep_on_interrupt() {
  pending_file().pending = false;
}

// The console keeps its line as it is after Ctrl+C on Windows.
void erase_on_interrupt(int) {}

}  // namespace sngcut
