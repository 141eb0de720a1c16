// Parses the arguments, dispatches to help, version or a run, and prints the one message.
#include "cli.h"

#include <cerrno>
#include <string>

#include "options.h"
#include "run.h"

int run_sngcut(int argc, const char* const* argv, Disk& disk, FILE* out, FILE* err,
               const ScanTuning& tuning) {
  Options options;
  options.tuning = tuning;
  const std::string problem = parse_options(argc, argv, &options);
  if (!problem.empty()) {
    std::fprintf(err, "sngcut: %s\nTry 'sngcut --help'.\n", problem.c_str());
    return 1;
  }
  Failure failure;
  if (options.help) {
    std::fputs(kHelp, out);
  } else if (options.version) {
    std::fputs(kVersion, out);
  } else if (options.operands.empty()) {
    std::fputs(kUsage, err);
    return 1;
  } else {
    failure = run_over_source(disk, options, out, err);
  }
  // Lines that never reached their reader are a failure, not a success.
  errno = 0;
  if (!failure && (std::fflush(out) != 0 || std::ferror(out))) {
    failure = {RunFailure::kStandardOutputFailed, "standard output", errno};
  }
  std::fputs(message_for(failure).c_str(), err);
  return failure ? 1 : 0;
}
