// The batch loop: the sources of a run in order, each one's failure told or the run ended by
// it, the progress line over them all, and the summary.
#include "cli/run.h"

#include <optional>
#include <string>
#include <vector>

#include "audio/audio_writer.h"
#include "cli/batch.h"
#include "cli/line_printer.h"
#include "cli/progress_watcher.h"
#include "cli/source_opening.h"
#include "cli/terminal_text.h"
#include "find/scan_choice.h"
#include "platform/platform.h"

namespace sngcut {

namespace {

// Whether a source's failure leaves the other sources to be done: one that can't be read is
// no reason to stop, a song file that can't be written is (a full disk won't get better).
bool is_the_sources_own(const Failure& failure) {
  return failure.kind == RunFailure::kCantOpenSource || failure.kind == RunFailure::kReadFailed ||
         failure.kind == RunFailure::kSongFilesTaken || failure.kind == RunFailure::kNotSearched;
}

// Notes the files the sources name, and by them the sources given before: `given_before[i]` is
// the source that names the same file as source i, or null.
std::vector<const std::string*> note_sources(Run& batch, const std::vector<Source>& sources) {
  std::vector<const std::string*> given_before(sources.size(), nullptr);
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& path = sources[i].path;
    if (path == "-") continue;
    const PathLook target = batch.disk.look(path, Links::kFollow);
    if (!target.found()) continue;
    given_before[i] = batch.sources.find(target.identity);
    batch.sources.add(target.identity, path);
    // A symbolic link given as a source is the user's too, not only the file it leads to.
    const PathLook entry = batch.disk.look(path, Links::kLeave);
    if (entry.found()) batch.sources.add(entry.identity, path);
  }
  return given_before;
}

}  // namespace

RunOutcome run_sources(Disk& disk, const RunSettings& settings, const std::vector<Source>& sources,
                       FILE* out, FILE* err, AudioWriter* audio) {
  LinePrinter lines(out, err, settings.quiet, settings.json);
  Run batch{disk, settings.songs, settings.scan, lines, nullptr, audio, {}, {}, WrittenNames(disk)};
  batch.names_can_clash =
      sources.size() > 1 || (!sources.empty() && sources[0].kind != SourceKind::kPlain);
  const std::vector<const std::string*> given_before = note_sources(batch, sources);
  int64_t total = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const int64_t size = given_before[i] != nullptr ? 0 : sources[i].size;
    total = size < 0 || total < 0 ? -1 : total + size;
  }
  std::optional<ProgressWatcher> progress;
  const bool heads_sources = sources.size() > 1 && !settings.quiet && !settings.json;
  // A run that renders audio may take minutes on the smallest files: shown on a terminal
  // whatever their size, unless quiet.
  const bool renders = audio != nullptr && !settings.quiet;
  if (shows_progress(settings.progress, renders ? -1 : total, err)) {
    progress.emplace(err, total);
    batch.progress = &*progress;
    lines.set_progress(batch.progress);
  }
  RunOutcome outcome;
  for (size_t i = 0; i < sources.size() && !outcome.failure; ++i) {
    const Source& source = sources[i];
    // An archive's members head their own songs; an earlier source that said nothing heads
    // nothing.
    if (heads_sources)
      lines.head_next(source.kind != SourceKind::kArchive ? &source.path : nullptr);
    if (given_before[i] != nullptr) {
      // Nothing is lost, and each song file is written once: a note, not a failure.
      lines.tell("sngcut: " + printable(source.path) + ": given twice (also as '" +
                 printable(*given_before[i]) + "'), read once\n");
      continue;
    }
    const RunTotals before = batch.totals;
    Failure failure = run_over_source(batch, source);
    if (progress) progress->next_source();
    // An archive's members are each counted, read or failed, in its place.
    const bool members_counted = batch.totals.sources_read != before.sources_read ||
                                 batch.totals.sources_failed != before.sources_failed;
    if (is_the_sources_own(failure)) {
      lines.tell(message_for(failure));
      ++batch.totals.sources_failed;
    } else {
      if (!members_counted) ++batch.totals.sources_read;
      outcome.failure = failure;
    }
  }
  if (audio != nullptr) {
    // What is left to render can take minutes after the scan: the line says how far it is,
    // unless quiet.
    if (progress && !settings.quiet) progress->start_rendering();
    // The songs' audio files, the last of them still being rendered, are part of the run.
    const Failure failure = audio->finish();
    if (!outcome.failure) outcome.failure = failure;
  }
  // The playlists once their songs are all rendered: of what was written, even where the run
  // stopped.
  const Failure listed =
      write_playlists(disk, batch.playlists, batch.sources, settings.songs.keep_existing);
  if (!outcome.failure) outcome.failure = listed;
  if (progress) progress->erase();
  if (!outcome.failure && lines.out_failed()) outcome.failure = lines.output_failure();
  outcome.totals = batch.totals;
  return outcome;
}

namespace {

// What the minimum held back, where it held back any, to follow the songs' count.
std::string held_back(const RunTotals& totals) {
  if (totals.songs_held_back == 0) return "";
  return ", " + std::to_string(totals.songs_held_back) + " under the minimum";
}

// "(3 xmi, 1 mid)" after the songs' count, where any of them is not XMIDI.
std::string by_format(const RunTotals& totals) {
  if (totals.songs == totals.songs_of_format[0]) return "";
  std::string text;
  for (int format = 0; format < kSongFormatCount; ++format) {
    if (totals.songs_of_format[format] == 0) continue;
    text += (text.empty() ? " (" : ", ") + std::to_string(totals.songs_of_format[format]) + " " +
            std::string(format_name(static_cast<SongFormat>(format)));
  }
  return text + ")";
}

}  // namespace

std::string summary_line(const RunTotals& totals, bool listed) {
  const auto count = [](uint64_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  // A run that met no song says so in those words, not as "0 songs written".
  std::string line =
      "sngcut: " +
      (totals.songs_met == 0 ? std::string("no song found")
                             : count(totals.songs, "song") + (listed ? " found" : " written")) +
      by_format(totals) + held_back(totals) +
      (totals.songs_kept > 0 ? ", " + std::to_string(totals.songs_kept) + " kept" : "") + ", " +
      count(totals.sources_read, "source") + " read";
  if (totals.sources_failed > 0) line += ", " + std::to_string(totals.sources_failed) + " failed";
  if (totals.songs_refused > 0) line += ", " + count(totals.songs_refused, "song") + " refused";
  return line + "\n";
}

bool has_summary(const std::vector<Source>& sources) {
  return sources.size() > 1 || (sources.size() == 1 && sources[0].kind != SourceKind::kPlain);
}

std::string no_song_line(const RunTotals& totals, const Source& source) {
  if (totals.songs_met > 0 || totals.sources_read == 0) return "";
  const std::string name = source.path == "-" ? "standard input" : printable(source.path);
  return "sngcut: no song found in " + name + held_back(totals) + "\n";
}

}  // namespace sngcut
