// What differs between the systems sngcut runs on, beyond the file system and the signals: the
// spelling of paths, the terminal, the arguments and the standard streams.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sngcut {

// In a namespace of its own, so that a call says it crosses the seam.
namespace platform {

// The characters that end a path's folder part: "/" everywhere, and on Windows "\" and a
// drive's ":" too.
extern const std::string_view kFolderSeparators;

// The folders `path` names below its root, outermost first, by this system's rules.
std::vector<std::string> folders_along(std::string_view path);

// Whether `stream` is a terminal that someone watches: on Windows a console, not any
// character device (NUL is one).
bool is_terminal(FILE* stream);

// How many columns the terminal `stream` shows, or 0 if that is unknown. Asked again at each
// use, so that a window made narrower is followed.
int terminal_columns(FILE* stream);

// Whether the terminal `stream` obeys the escape sequence that erases to the line's end
// ("\033[K"): a POSIX terminal does; a Windows console only with virtual terminal processing
// on, which set_up_standard_streams() asks for, and not under Wine, whose consoles take that
// mode but print the sequence as it is.
bool erases_lines(FILE* stream);

// How many CPUs this process may run on: its affinity (taskset, a container's limit), at least 1.
int usable_cpus();

// The folder the process is in, as an absolute path; "" where it can't be told.
std::string current_folder();

// The system's words for an error code that a disk call gave: strerror() on POSIX,
// FormatMessage() on Windows.
std::string error_text(int error);

// Flushes `stream`; returns 0, or why it or a write before it failed, as the disk's calls give
// their codes, for error_text(): errno on POSIX; on Windows the system's own code, since
// its C runtime says EINVAL of a pipe whose reader has gone.
int flush_stream(FILE* stream);

// Whether a code of flush_stream() says the reader of a pipe went away (EPIPE on POSIX).
bool is_broken_pipe(int error);

// Makes the standard streams behave as on POSIX: the bytes as written, messages out as they are
// printed, escape sequences obeyed by the console where it can.
void set_up_standard_streams();

// The arguments, the program's name first, in UTF-8 (the way the disk takes names).
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace platform

}  // namespace sngcut
