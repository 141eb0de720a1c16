// Parses the arguments, dispatches to help, version or a run, and prints the one message.
#include "cli/cli.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_writer.h"
#include "cli/archive_plan.h"
#include "cli/help_text.h"
#include "cli/keep_apart.h"
#include "cli/options.h"
#include "cli/output_folder_check.h"
#include "cli/run.h"
#include "cli/settings.h"
#include "cli/source_plan.h"
#include "cli/terminal_text.h"
#include "platform/interrupt.h"
#include "platform/platform.h"

namespace sngcut {

namespace {

int usage_error(FILE* err, const std::string& problem) {
  // A problem can quote a name or an argument, shown as a terminal can take it.
  std::fprintf(err, "sngcut: %s\nTry 'sngcut --help'.\n", printable(problem).c_str());
  return 1;
}

// Whether standard output failed because its reader went away (| head, a pager quit early), in
// a way that ends the run quietly.
bool reader_went_away(const Failure& failure) {
  return failure.kind == RunFailure::kStandardOutputFailed &&
         platform::is_broken_pipe(failure.error) && broken_pipe_ends_quietly();
}

// The workers of a run with --audio, each with the SoundFont loaded (some 30 MB, 0.1 s each);
// false, with why said on `err`, where it or the AdLib's bank can't be loaded or the build
// renders no audio.
bool start_audio(Disk& disk, const Options& options, FILE* err,
                 std::unique_ptr<AudioWriter>* audio) {
  std::string problem;
  const std::optional<AudioSettings> settings =
      audio_settings_for(options, std::getenv("SNGCUT_SOUNDFONT"), disk, &problem);
  if (settings) *audio = AudioWriter::start(disk, *settings, &problem);
  if (*audio == nullptr) std::fprintf(err, "sngcut: %s\n", printable(problem).c_str());
  return *audio != nullptr;
}

}  // namespace

int run_sngcut(int argc, const char* const* argv, Disk& disk, FILE* out, FILE* err,
               const ScanTuning& tuning) {
  Options options;
  options.tuning = tuning;
  const std::string problem = parse_options(argc, argv, &options);
  if (!problem.empty()) return usage_error(err, problem);
  const Settings settings = settings_for(options);
  RunOutcome outcome;
  if (settings.task == Task::kHelp) {
    std::fputs(help_text().c_str(), out);
  } else if (settings.task == Task::kVersion) {
    std::fputs(kVersion, out);
  } else if (settings.task == Task::kUsage) {
    std::fputs(kUsage, err);
    std::fputs("Try 'sngcut --help'.\n", err);
    return 1;
  } else {
    if (!settings.note.empty()) std::fprintf(err, "sngcut: %s\n", settings.note.c_str());
    std::vector<Source> sources;
    const std::string refused = plan_sources(disk, settings.plan, &sources);
    if (!refused.empty()) return usage_error(err, refused);
    const bool listed = settings.plan.list;
    if (!listed) {
      std::vector<std::string> folders{settings.plan.output_folder};  // -o's own first, as given
      for (const Source& source : sources) {
        if (!source.failure) folders.push_back(source.output_folder);
      }
      const Failure unmakeable = unmakeable_output_folder(disk, folders);
      if (unmakeable) {
        std::fputs(message_for(unmakeable).c_str(), err);
        return 1;
      }
    }
    // Which sources are archives or compressed streams: last, as it opens them, once nothing
    // else stands in the way.
    const std::string unclassified = classify_sources(disk, settings.archives, &sources);
    if (!unclassified.empty()) return usage_error(err, unclassified);
    // An archive among several was given its own folder by its file name: --keep-apart's
    // folder, the same where the name is the archive's alone, holds it instead.
    keep_sources_apart(settings.plan, &sources);
    // The audio workers once the command line stands, so that a usage error costs nothing, and
    // before any song is searched: a SoundFont that can't be loaded stops the run there.
    std::unique_ptr<AudioWriter> audio;
    if (settings.renders_audio && !start_audio(disk, options, err, &audio)) return 1;
    outcome = run_sources(disk, settings.run, sources, out, err, audio.get());
    // A list whose reader went away has nothing left to do: it ends quietly, as GNU tools
    // do, killed by SIGPIPE. A run that writes songs wrote them all, and says what was lost.
    if (listed && reader_went_away(outcome.failure)) return kReaderWentAwayStatus;
    std::fputs(message_for(outcome.failure).c_str(), err);
    // Standard output keeps the classic lines; what the run came to goes to standard error.
    // Files kept are worth a word even where one source is read, and an archive on standard
    // input is summed up as the same archive given by name.
    const bool quiet = settings.run.quiet;
    const bool sums_up = has_summary(sources) || outcome.totals.members_met;
    if (!quiet && (sums_up || outcome.totals.files_kept > 0)) {
      std::fputs(summary_line(outcome.totals, listed).c_str(), err);
    } else if (!quiet && !outcome.failure && sources.size() == 1) {
      std::fputs(no_song_line(outcome.totals, sources[0]).c_str(), err);
    }
  }
  // Lines that never reached their reader are a failure, not a success.
  const int error = outcome.failure ? 0 : platform::flush_stream(out);
  if (error != 0) {
    outcome.failure = {RunFailure::kStandardOutputFailed, "standard output", error};
    // What went out last was all there was to do: the help, the version or the list.
    if (reader_went_away(outcome.failure) && !settings.writes_songs) return kReaderWentAwayStatus;
    std::fputs(message_for(outcome.failure).c_str(), err);
  }
  const RunTotals& totals = outcome.totals;
  return outcome.failure || totals.sources_failed > 0 || totals.songs_refused > 0 ||
                 totals.sources_unpicked > 0
             ? 1
             : 0;
}

}  // namespace sngcut
