// The command line: sngcut <sourcefile> [minsize].
#pragma once

#include <cstdint>
#include <cstdio>

#include "disk.h"

// The minimum song length from its text, the way C's atoi reads it but with 32-bit wrap-around
// in place of overflow: white space, a sign, digits up to the first non-digit; no digits is 0.
int32_t parse_minimum(const char* text);

// Runs the tool: writes every song longer than the minimum, prints a report line for each on
// `out` and messages on `err`. Returns the exit status.
int run_sngcut(int argc, const char* const* argv, Disk& disk, FILE* out, FILE* err);
