// The texts the command line prints of itself: the usage line, --help and --version.
#pragma once

#include <string>

namespace sngcut {

// The classic usage line, printed when there are no operands.
extern const char kUsage[];
// What --help prints: the usage, then a line or more for every option of the table.
std::string help_text();
// What --version prints.
extern const char kVersion[];

}  // namespace sngcut
