// The messages of the failures: the tool's classic lines, and the GNU-style line that names the
// file and the reason.
#include "cli/run_failure.h"

#include "cli/terminal_text.h"
#include "platform/platform.h"

namespace sngcut {

const char* classic_message(RunFailure failure) {
  switch (failure) {
    case RunFailure::kNone:
      return "";
    case RunFailure::kCantOpenSource:
      return "Couldn't open input file!\n";
    case RunFailure::kReadFailed:
      return "Error reading input file!\n";
    case RunFailure::kCreateFailed:
      return "Error creating output file!\n";
    case RunFailure::kWriteFailed:
      return "Error writing output file!\n";
    case RunFailure::kWouldOverwriteSource:
      return "Output file would overwrite input file!\n";
    case RunFailure::kStandardOutputFailed:
      return "Error writing standard output!\n";
    case RunFailure::kSongFilesTaken:  // no classic line: the classic tool read one source
    case RunFailure::kNotSearched:     // no classic line: the classic tool read no archives
      return "";
  }
  return "";
}

const char* searched_by(Unsearched unsearched) {
  switch (unsearched) {
    case Unsearched::kNone:
      return "";
    case Unsearched::kArchiveMembers:
      return ": its members' songs need -o DIR (or -n to list them; --raw searches its bytes as "
             "they are)";
    case Unsearched::kWholeSource:
      return " (--raw searches its bytes)";
    case Unsearched::kOutsideMembers:
      return " (--raw searches all its bytes)";
  }
  return "";
}

std::string message_for(const Failure& failure) {
  if (!failure) return "";
  std::string reason = failure.detail;
  if (reason.empty()) reason = failure.error != 0 ? platform::error_text(failure.error) : "failed";
  reason += searched_by(failure.unsearched);
  // Names come from the user's files and archives: shown with their control characters escaped.
  return classic_message(failure.kind) +
         ("sngcut: " + printable(failure.file) + ": " + printable(reason) + "\n");
}

}  // namespace sngcut
