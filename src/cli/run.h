// One run over the sources: every song found is reported, and written unless only listing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "cli/run_failure.h"
#include "cli/song_settings.h"
#include "cli/source_plan.h"
#include "find/scan_choice.h"
#include "find/song_format.h"
#include "platform/disk.h"

namespace sngcut {

class AudioWriter;

// What the run takes from the command line: the scanners' settings, what becomes of each
// song, and how the run speaks.
struct RunSettings {
  ScanSettings scan;
  SongSettings songs;
  bool quiet = false;  // -q: no report lines, no summary
  bool json = false;   // one JSON object a song in place of the report line
  ProgressMode progress = ProgressMode::kAuto;
};

struct RunTotals {
  uint64_t songs = 0;            // written, or found when listing
  uint64_t songs_met = 0;        // found over the minimum, whatever became of them
  uint64_t songs_held_back = 0;  // not over the minimum, so not found
  uint64_t files_kept = 0;       // song files already there, kept (--no-clobber)
  uint64_t files_written = 0;    // song files written or queued to be rendered
  uint64_t songs_kept = 0;       // songs whose every file was there already, kept
  uint64_t sources_read = 0;
  uint64_t sources_failed = 0;    // that could not be opened or read, or were refused
  uint64_t songs_refused = 0;     // whose song file would have replaced a source
  uint64_t sources_unpicked = 0;  // with songs, none of them among those --songs asks for
  // Of `songs`, those of each format (SongFormat's order): told where any is not XMIDI.
  uint64_t songs_of_format[kSongFormatCount] = {};
  // Whether an archive's members were met, each a source of its own: standard input's too,
  // which the plan could not tell for one.
  bool members_met = false;
};

struct RunOutcome {
  // What stopped the run before its end (a song file that can't be written, standard output
  // gone); none when every source was done.
  Failure failure;
  RunTotals totals;
};

// Goes through the sources in order, writing their songs as `settings` say, with a report
// line for each on `out` (each source's headed by its name when there are several) and
// warnings on `err`. A source that can't be opened or read gets its message on `err` at once,
// and the run goes on with the next; so does one whose song files an earlier source wrote, at
// its first song. A song whose file would replace any of the sources is refused with its
// message, and the run goes on with the next song. A source given again (any spelling of a
// file given before) is said to be, and done once.
// With `audio`, each song written is also queued there, its files made on `disk` too, by the
// workers.
RunOutcome run_sources(Disk& disk, const RunSettings& settings, const std::vector<Source>& sources,
                       FILE* out, FILE* err, AudioWriter* audio = nullptr);

// The closing line of a run over several sources: songs written or found, sources read, and
// those that failed.
std::string summary_line(const RunTotals& totals, bool listed);

// Whether a run over `sources` closes with its summary: one over several files, or over an
// archive's or a stream's members, as the same files given with -r would.
bool has_summary(const std::vector<Source>& sources);

// What a run over one plain source that met no song says instead, naming it; "" where the run
// met a song.
std::string no_song_line(const RunTotals& totals, const Source& source);

}  // namespace sngcut
