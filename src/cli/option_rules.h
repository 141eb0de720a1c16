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

// A whole table, for a range-for.
template <typename Row>
struct Rows {
  const Row* first;
  size_t size;
  const Row* begin() const { return first; }
  const Row* end() const { return first + size; }
};

Rows<OptionRule> option_rules();

// What one option needs of the others, or may not go with, checked once the whole command line
// is read, on what it came to (the last value given to an option is the one it holds). Each
// option is named by its long name, or as "name=value" for one value of it ("synth=adlib").
struct OptionRelation {
  // The options it is said of, by spaces; where several of them break it, the one given last
  // is named.
  const char* options;
  // What they need, by spaces: any one of these given keeps them ("midi audio": --midi or
  // --audio). Where `excludes`, none of these may be given with them.
  const char* others;
  bool excludes = false;
  // The message after "option '--OPTION' ", where it is not "needs --OTHER" (the first of
  // `others`). For an exclusion, what follows "options '--OPTION' and '--OTHER' exclude each other"
  // (OTHER: the one of `others` given).
  const char* said = nullptr;
};

// The relations in the order they are checked: the first one broken is the command line's
// mistake.
Rows<OptionRelation> option_relations();

// What the docs say an option needs, one of these by spaces ("synth=adlib audio=vgm"; null
// where it needs nothing): the last relation that says so in so many words, the most particular
// (the AdLib's settings need --audio, and then --synth=adlib, which needs it too).
const char* needs_in_docs(const OptionRule& rule);

}  // namespace sngcut
