// The whole run over the sources (Run: the disk, the settings, the printer, the files read and
// written), and one source's part of it (SourceRun): where its bytes come from and its songs go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/byte_stream.h"
#include "archive_rules/zip_layout.h"
#include "audio/audio_writer.h"
#include "cli/line_printer.h"
#include "cli/playlist.h"
#include "cli/progress_watcher.h"
#include "cli/run.h"
#include "cli/song_settings.h"
#include "cli/source_plan.h"
#include "find/scan_choice.h"
#include "find/scanner.h"
#include "platform/disk.h"
#include "songfile/output_name.h"
#include "songfile/write_guard.h"

namespace sngcut {

struct Run {
  // The one disk of the run, which the audio workers write their files on too: its calls keep
  // nothing between them, so threads may share it.
  Disk& disk;
  const SongSettings& settings;  // what becomes of each song
  const ScanSettings& scan;
  LinePrinter& lines;
  ProgressWatcher* progress;  // null when not shown
  AudioWriter* audio;         // null without --audio
  RunTotals totals = {};
  SourceFiles sources = {};  // every file the run reads, which no song file may replace
  WrittenNames written;
  std::vector<Playlist> playlists = {};  // --playlist's, written once every song is
  // Whether two song files of the run can take one name: not where one plain file is read,
  // whose songs' names all differ, so that a run of many songs needn't note each.
  bool names_can_clash = true;
};

// An archive's member: its bytes, read in place of the source's file, and where it is.
struct ArchivePlace {
  ByteStream* stream = nullptr;
  std::optional<std::string> archive;
  std::optional<std::string> member;
};

// One source's part of the run: a source given or found, or an archive's member.
struct SourceRun {
  // `source_name` as the messages name it; `source` outlives the run.
  SourceRun(Run& batch, const Source& source, std::string source_name, ArchivePlace in = {});

  Run& batch;
  const Source& source;
  std::string source_name;
  NameRule names;
  ArchivePlace in;
  // An archive member's folder: its output folder is `folder_base` (the source's, the user's)
  // and the folders `folder_below` in it, made without following links. Empty for a source's.
  std::string folder_base;
  std::vector<std::string> folder_below;
  bool folder_made = false;
  bool folder_failed = false;  // its output folder could not be made: the failure is its own
  // Its number among the run's writers of song files, from its first song file's name on.
  std::optional<size_t> writer;
  // The bytes whose songs are not this run's, being its members' (an archive's own bytes).
  const std::vector<ByteRange>* skipped = nullptr;
  uint64_t numbered = 0;  // the number of its first song, then of the next
  // Its songs' audio, held until the scan has counted them: each file's tags say how many the
  // source has before its first frame.
  struct HeldAudio {
    AudioSong song;
    AudioWriter::Done done;
    std::string file_name;  // of the file the song is in, for its title
    uint64_t index;
    int64_t position;
    int64_t length;
  };
  std::vector<HeldAudio> held_audio;
  std::optional<size_t> playlist;  // its songs' in the batch's playlists (--playlist)
  // Where its bytes begin in the source: a pipe's after its compressed stream, whose songs are
  // said where they are in the pipe.
  int64_t first_offset = 0;

  // The source's read failure, as the run says it.
  Failure read_failure(const SongScanner& scanner) const;
};

}  // namespace sngcut
