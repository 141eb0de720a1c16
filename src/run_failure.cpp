// The messages of the failures, as the tool has always printed them.
#include "run_failure.h"

const char* message_for(RunFailure failure) {
  switch (failure) {
    case RunFailure::kNone:
      return "";
    case RunFailure::kCantOpenSource:
      return "Couldn't open input file!\n";
    case RunFailure::kReadFailed:
      return "Error reading input file!\n";
    case RunFailure::kCreateFailed:
      return "Error creating output file!";  // no line end, as the tool has always printed it
    case RunFailure::kWriteFailed:
      return "Error writing output file!\n";
    case RunFailure::kWouldOverwriteSource:
      return "Output file would overwrite input file!\n";
    case RunFailure::kStandardOutputFailed:
      return "Error writing standard output!\n";
  }
  return "";
}
