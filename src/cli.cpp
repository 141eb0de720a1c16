// Parses the arguments, dispatches to help, version or a run, and prints the one message.
#include "cli.h"

#include <string>

#include "options.h"
#include "run.h"

int run_sngcut(int argc, const char* const* argv, Disk& disk, FILE* out, FILE* err) {
  Options options;
  const std::string problem = parse_options(argc, argv, &options);
  if (!problem.empty()) {
    std::fprintf(err, "sngcut: %s\nTry 'sngcut --help'.\n", problem.c_str());
    return 1;
  }
  RunFailure failure = RunFailure::kNone;
  if (options.help) {
    std::fputs(kHelp, out);
  } else if (options.version) {
    std::fputs("sngcut " SNGCUT_VERSION "\n", out);
  } else if (options.operands.empty()) {
    std::fputs(kUsage, err);
    return 1;
  } else {
    failure = run_over_source(disk, options, out, err);
  }
  // Lines that never reached their reader are a failure, not a success.
  if (failure == RunFailure::kNone && (std::fflush(out) != 0 || std::ferror(out))) {
    failure = RunFailure::kStandardOutputFailed;
  }
  std::fputs(message_for(failure), err);
  return failure == RunFailure::kNone ? 0 : 1;
}
