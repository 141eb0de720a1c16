// The table of options: each one's names, what it takes, what it does to the options and its
// lines in --help, in the order --help gives them.
#pragma once

#include <cstddef>
#include <string>

#include "cli/options.h"

namespace sngcut {

struct OptionRule {
  char letter;             // 0: none
  const char* name;        // the long name, without its "--"
  const char* value_name;  // the argument in --help ("DIR"); null: the option takes none
  const char* needs;       // a missing argument, in "option '-o' needs a folder"
  // Sets the option from its argument ("" for one that takes none) and returns what is wrong
  // ("" where nothing is), naming the option as given (`shown`: "-T", "--threads").
  std::string (*apply)(Options& options, const std::string& value, const std::string& shown);
  const char* help;               // its lines in --help, after the names, '\n' between them
  const char* choices = nullptr;  // where the values taken are a few words: them, by spaces
};

// The whole table, for a range-for.
struct OptionTable {
  const OptionRule* first;
  size_t size;
  const OptionRule* begin() const { return first; }
  const OptionRule* end() const { return first + size; }
};

OptionTable option_rules();

}  // namespace sngcut
