// The front end: reads the command line, runs, and turns the outcome into a message and a status.
#pragma once

#include <cstdio>

#include "find/scan_tuning.h"
#include "platform/disk.h"

namespace sngcut {

// What run_sngcut() returns when standard output's reader went away and nothing was left to do
// (a list, the help): 128 + SIGPIPE, as a shell shows a tool that SIGPIPE ended. main() then
// ends the process by SIGPIPE itself where the system has it.
constexpr int kReaderWentAwayStatus = 128 + 13;

// Runs the tool: writes every song longer than the minimum, prints a report line for each on
// `out` and messages on `err`. Returns the exit status. Tests give their own `tuning`.
int run_sngcut(int argc, const char* const* argv, Disk& disk, FILE* out, FILE* err,
               const ScanTuning& tuning = ScanTuning{});

}  // namespace sngcut
