// sngcut: finds the XMIDI songs embedded in a file and writes each one as a .xmi file.
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>
#endif

#include "cli.h"
#include "interrupt.h"

#ifdef _WIN32
namespace {

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
  result.pop_back();  // the terminating zero
  return result;
}

// The arguments in UTF-8, the way the disk takes names; the C runtime's argv is in the ANSI
// code page, which can't spell every name.
std::vector<std::string> utf8_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace
#endif

int main(int argc, char** argv) {
  install_interrupt_handlers();
#ifdef _WIN32
  // The bytes as written, with no "\r" put before each "\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Windows has no line buffering (_IOLBF buffers fully there), and its C runtime buffers
  // stderr too when it is not a console; messages go out as they are printed, as on POSIX.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  // The progress display erases its line with an escape sequence, which a console obeys only
  // with virtual terminal processing on (Windows 10 and later).
  const HANDLE error_handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD console_mode = 0;
  if (GetConsoleMode(error_handle, &console_mode)) {
    SetConsoleMode(error_handle, console_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  const std::vector<std::string> arguments = utf8_arguments();
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  RealDisk disk;
  if (arguments.empty()) return run_sngcut(argc, argv, disk, stdout, stderr);
  return run_sngcut(static_cast<int>(arguments.size()), pointers.data(), disk, stdout, stderr);
#else
  RealDisk disk;
  return run_sngcut(argc, argv, disk, stdout, stderr);
#endif
}
