// The command line's options and operands, read into one struct before anything is done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Options {
  bool help = false;
  bool version = false;
  bool list = false;
  bool quiet = false;
  bool midi = false;
  std::string output_folder;  // empty: beside the source
  std::vector<std::string> operands;
  int32_t minimum = 0;  // songs this long or shorter are passed over
};

// Fills `options` from the arguments (argv[0] is the program's name): options first, then the
// operands; `--` ends the options. Returns what is wrong with them, or "" when nothing is.
std::string parse_options(int argc, const char* const* argv, Options* options);

// The minimum song length from its text, the way C's atoi reads it but with 32-bit wrap-around
// in place of overflow: white space, a sign, digits up to the first non-digit; no digits is 0.
int32_t parse_minimum(const char* text);

// The classic usage line, printed when there are no operands.
extern const char kUsage[];
// What --help prints.
extern const char kHelp[];
