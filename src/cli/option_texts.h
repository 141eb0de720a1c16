// Each option's words in the manual page and in README.md, by its long name: what the docs say
// of it beyond what the table of options gives.
#pragma once

#include "cli/option_rules.h"

namespace sngcut {

struct OptionText {
  const char* name;    // the option's long name, as the table has it
  const char* manual;  // roff: the lines after its tag, each ending in '\n'
  const char* readme;  // Markdown: its cell of README's table of options, on one line
};

Rows<OptionText> option_texts();

}  // namespace sngcut
