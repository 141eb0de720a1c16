// What becomes of each song a source's scan finds: its report line, its .xmi file, its .mid
// file and its audio, or with -n only its lines.
#pragma once

#include "cli/batch.h"
#include "describe/song_record.h"
#include "failure/failure.h"
#include "find/scanner.h"

namespace sngcut {

// Lists or writes the song the scanner just found, as the settings say, and reports it. A song
// file that would replace a source is refused with its message, and is no failure; a song file
// that an earlier source of the run wrote is (kSongFilesTaken).
Failure handle_song(SourceRun& run, SongScanner& scanner, SongRecord& record);

// Queues the audio of the songs the source's scan found, held until it ended, with their count
// in their tags; the first failure of the audio writer, which stops the run.
Failure queue_held_audio(SourceRun& run);

}  // namespace sngcut
