// Parses the arguments, dispatches to help, version or a run, and prints the one message.
#include "cli.h"

#include <cerrno>
#include <string>
#include <vector>

#include "audio/audio_start.h"
#include "options.h"
#include "run.h"
#include "source_plan.h"

namespace {

int usage_error(FILE* err, const std::string& problem) {
  std::fprintf(err, "sngcut: %s\nTry 'sngcut --help'.\n", problem.c_str());
  return 1;
}

}  // namespace

int run_sngcut(int argc, const char* const* argv, Disk& disk, FILE* out, FILE* err,
               const ScanTuning& tuning) {
  Options options;
  options.tuning = tuning;
  const std::string problem = parse_options(argc, argv, &options);
  if (!problem.empty()) return usage_error(err, problem);
  RunOutcome outcome;
  if (options.help) {
    std::fputs(kHelp, out);
  } else if (options.version) {
    std::fputs(kVersion, out);
  } else if (options.sources.empty()) {
    std::fputs(kUsage, err);
    std::fputs("Try 'sngcut --help'.\n", err);
    return 1;
  } else {
    // A SoundFont that can't be loaded stops the run before anything is read.
    bool audio_failed = false;
    const std::unique_ptr<AudioWriter> audio = start_audio(disk, options, err, &audio_failed);
    if (audio_failed) return 1;
    std::vector<Source> sources;
    const std::string refused = plan_sources(disk, options, &sources);
    if (!refused.empty()) return usage_error(err, refused);
    outcome = run_sources(disk, options, sources, out, err, audio.get());
    std::fputs(message_for(outcome.failure).c_str(), err);
    if (sources.size() > 1 && !options.quiet) {
      std::fputs(summary_line(outcome.totals, options.list).c_str(), err);
    }
  }
  // Lines that never reached their reader are a failure, not a success.
  errno = 0;
  if (!outcome.failure && (std::fflush(out) != 0 || std::ferror(out))) {
    outcome.failure = {RunFailure::kStandardOutputFailed, "standard output", errno};
    std::fputs(message_for(outcome.failure).c_str(), err);
  }
  return outcome.failure || outcome.totals.sources_failed > 0 ? 1 : 0;
}
