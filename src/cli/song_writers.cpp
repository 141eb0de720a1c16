// Each song's files and lines: the .xmi written whole or not at all, the .mid beside it, the
// audio queued, the clash with a source or an earlier source's song files told.
#include "cli/song_writers.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_format.h"
#include "audio/audio_writer.h"
#include "cli/adlib_notes.h"
#include "cli/folders_below.h"
#include "cli/playlist.h"
#include "cli/run_failure.h"
#include "describe/song_tags.h"
#include "find/song.h"
#include "midi/other_to_smf.h"
#include "midi/song_details.h"
#include "midi/xmidi_to_smf.h"
#include "platform/path_rules.h"
#include "platform/platform.h"
#include "songfile/output_name.h"
#include "songfile/song_file.h"
#include "songfile/xmi_header.h"

namespace sngcut {

namespace {

// Keeps a song's FORM data, for its conversion to MIDI and its details, up to a size no real
// song reaches.
class SongBuffer : public ByteSink {
 public:
  bool take(const uint8_t* data, size_t size) override {
    too_large_ = too_large_ || bytes_.size() + size > kMaxKeptSongSize;
    if (!too_large_) bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  bool too_large() const { return too_large_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::optional<SmfPlan> plan(const MidiConversion& conversion) const {
    return plan_smf(bytes_.data(), bytes_.size(), conversion);
  }
  std::optional<std::vector<uint8_t>> smf(const MidiConversion& conversion) const {
    return xmidi_to_smf(bytes_.data(), bytes_.size(), conversion);
  }
  std::optional<SongDetails> details(uint32_t form_length) const {
    if (too_large_) return std::nullopt;
    return song_details(bytes_.data(), bytes_.size(), form_length);
  }

 private:
  std::vector<uint8_t> bytes_;
  bool too_large_ = false;
};

// The extension of the song's own file: .xmi, or its format's as found (.rmi for a RIFF RMID).
std::string_view song_extension(const Song& song) {
  return song.riff ? ".rmi" : format_extension(song.format);
}

bool is_xmidi(const SongRecord& record) {
  return record.song.format == SongFormat::kXmi;
}

// A song of another format as a Standard MIDI File: a Standard MIDI song as it is (out of its
// RIFF wrapper), the others converted; none where it holds nothing to play.
std::optional<std::vector<uint8_t>> smf_of_other(const Song& song,
                                                 const std::vector<uint8_t>& bytes) {
  switch (song.format) {
    case SongFormat::kMid:
      return song.riff ? rmid_smf(bytes.data(), bytes.size()) : bytes;
    case SongFormat::kMus:
      return mus_to_smf(bytes.data(), bytes.size());
    case SongFormat::kHmp:
      return hmp_to_smf(bytes.data(), bytes.size());
    case SongFormat::kHmi:
      return hmi_to_smf(bytes.data(), bytes.size());
    case SongFormat::kXmi:
      break;
  }
  return std::nullopt;
}

// Writes `smf` as song file `name`, beside the song's own.
Failure write_smf_bytes(const SourceRun& run, const std::string& name,
                        const std::vector<uint8_t>& smf) {
  SongFile file(run.batch.disk);
  file.keep_existing(run.batch.settings.keep_existing);
  if (Failure failure = file.create(name, run.batch.sources, run.source.path)) return failure;
  if (!file.kept() && !file.take(smf.data(), smf.size())) return file.write_failure();
  if (Failure failure = file.commit()) return failure;
  if (file.kept()) ++run.batch.totals.files_kept;
  return {};
}

void warn(const SourceRun& run, int64_t position, const char* what) {
  run.batch.lines.warn(run.source_name, position, what);
}
bool tell_details(Run& batch, const SongRecord& record) {
  return batch.lines.tell_details(record);
}

// Whether the song file was refused because it is a source, which is said; the run goes on.
bool refused(SourceRun& run, const Failure& failure) {
  if (failure.kind != RunFailure::kWouldOverwriteSource) return false;
  run.batch.lines.tell(message_for(failure));
  ++run.batch.totals.songs_refused;
  return true;
}

// Notes that the source writes `name`; a failure if an earlier source of the run wrote it.
Failure claim(SourceRun& run, const std::string& name) {
  Run& batch = run.batch;
  if (!batch.names_can_clash) return {};
  if (!run.writer) run.writer = batch.written.add_writer(run.source.path);
  const std::string* writer = batch.written.claim(name, *run.writer);
  if (writer == nullptr) return {};
  // What works from here: a folder of its own for each, or a run of its own. -o alone would
  // put them all in one folder, where they clash the same.
  const SongSettings& settings = batch.settings;
  const char* advice = !settings.output_folder_given
                           ? "--keep-apart -o DIR gives each a folder of its own below DIR, or "
                             "give them separate runs"
                       : settings.keep_apart
                           ? "give them separate runs"
                           : "--keep-apart gives each a folder of its own below DIR, or give "
                             "them separate runs";
  return {RunFailure::kSongFilesTaken, run.source_name, 0,
          "its song files would replace those of '" + *writer + "' (" + name + ", ...); " + advice};
}

// What a copy into `file` came to, as a failure of the run: a read of the source, or a write.
Failure failure_of(const SourceRun& run, const SongScanner& scanner, const CopyResult& copied,
                   const SongFile& file) {
  switch (copied.failure) {
    case ScanFailure::kReadFailed:
      return run.read_failure(scanner);
    case ScanFailure::kSinkRefused:
      return file.write_failure();
    case ScanFailure::kNone:
      break;
  }
  return {};
}

// The source's output folder, made with its parents before its first song file: a source
// without songs leaves no folder behind.
Failure make_output_folder(SourceRun& run) {
  const std::string& folder = run.source.output_folder;
  if (run.folder_made || folder.empty()) return {};
  Disk& disk = run.batch.disk;
  const std::string& base = run.folder_below.empty() ? folder : run.folder_base;
  Failure failure;
  const DiskStatus made = disk.create_folders(base);
  if (!made.ok()) failure = {RunFailure::kCreateFailed, base, made.error};
  if (!failure && !run.folder_below.empty()) {
    failure = make_folders_below(disk, base, run.folder_below);
  }
  if (failure) {
    run.folder_failed = true;
    return failure;
  }
  run.folder_made = true;
  return {};
}

void warn_if_cut_short(const SourceRun& run, const SongRecord& record) {
  if (record.truncated) {
    warn(run, report_figures(record.song).position, "runs past the end of the input file!");
  }
}

// A song whose bytes did not read back as they were found gets no file: says so, and whether.
bool warn_if_changed(const SourceRun& run, SongRecord& record, const CopyResult& copied) {
  record.changed = copied.changed;
  if (record.changed) {
    warn(run, report_figures(record.song).position, "changed while it was read");
  }
  return record.changed;
}

// The song's .xmi file: the header, the FORM data as far as the source holds it, the pad of a
// whole song of odd length. Its FORM data also goes to `buffer`, if given.
Failure write_song(SourceRun& run, SongScanner& scanner, SongRecord& record, SongBuffer* buffer) {
  if (Failure failure = make_output_folder(run)) return failure;
  const Song& song = record.song;
  const std::string name = output_name(run.names, record.index, song_extension(song));
  if (Failure failure = claim(run, name)) return failure;
  SongFile file(run.batch.disk);
  file.keep_existing(run.batch.settings.keep_existing);
  if (Failure failure = file.create(name, run.batch.sources, run.source.path)) return failure;
  // A file kept is read through all the same, for the warnings, the .mid and the details.
  // A song of another format is its whole file as found.
  const auto header = xmi_header(song.form_length);
  if (is_xmidi(record) && !file.take(header.data(), header.size())) return file.write_failure();
  ByteSinks sinks{&file};
  if (buffer != nullptr) sinks.add(buffer);
  const CopyResult copied = scanner.copy(song, sinks);
  if (Failure failure = failure_of(run, scanner, copied, file)) return failure;
  if (warn_if_changed(run, record, copied)) return {};  // `file` goes, never named
  record.truncated = copied.cut_short;
  warn_if_cut_short(run, record);
  if (is_xmidi(record) && !copied.cut_short && needs_pad(song.form_length)) {
    const uint8_t pad = 0;
    if (!file.take(&pad, 1)) return file.write_failure();
  }
  if (Failure failure = file.commit()) return failure;
  record.file = name;
  record.kept = file.kept();
  ++(record.kept ? run.batch.totals.files_kept : run.batch.totals.files_written);
  return {};
}

// Writes NAMEnnn.mid beside the song's file; a song that can't be converted gets a warning.
Failure write_midi(const SourceRun& run, SongRecord& record, const SongBuffer& buffer) {
  const int64_t position = report_figures(record.song).position;
  if (!is_xmidi(record)) {
    // A Standard MIDI song is one already: its file is written once.
    if (record.song.format == SongFormat::kMid && !record.song.riff) {
      record.midi_file = record.file;
      return {};
    }
    const std::optional<std::vector<uint8_t>> smf = smf_of_other(record.song, buffer.bytes());
    if (buffer.too_large() || !smf) {
      warn(run, position,
           buffer.too_large() ? "is larger than 64 MiB, no MIDI written"
                              : "has nothing to play, no MIDI written");
      return {};
    }
    const std::string name = output_name(run.names, record.index, ".mid");
    if (Failure failure = write_smf_bytes(run, name, *smf)) return failure;
    record.midi_file = name;
    return {};
  }
  if (buffer.too_large()) {
    warn(run, position, "is larger than 64 MiB, no MIDI written");
    return {};
  }
  const std::optional<SmfPlan> smf = buffer.plan(run.batch.settings.midi_conversion);
  if (!smf) {
    warn(run, position, "has no playable XMIDI sequence, no MIDI written");
    return {};
  }
  const std::string name = output_name(run.names, record.index, ".mid");
  SongFile file(run.batch.disk);
  file.keep_existing(run.batch.settings.keep_existing);
  if (Failure failure = file.create(name, run.batch.sources, run.source.path)) return failure;
  if (!file.kept() && !write_smf(*smf, file)) return file.write_failure();
  if (Failure failure = file.commit()) return failure;
  record.midi_file = name;
  ++(file.kept() ? run.batch.totals.files_kept : run.batch.totals.files_written);
  return {};
}

// The source's playlist (--playlist), made at its first audio file: its index in the batch's.
std::optional<size_t> playlist_of(SourceRun& run, const std::string& audio_file,
                                  const std::string& in_file) {
  if (!run.batch.settings.playlist) return std::nullopt;
  if (!run.playlist) {
    run.playlist = run.batch.playlists.size();
    run.batch.playlists.push_back({playlist_path(audio_file, in_file), run.source.path, {}});
  }
  return run.playlist;
}

// Converts the song as --midi --gm --loops=2 would and hands it to the audio writer, which tells
// its details once its audio file is written, so that they keep the songs' order.
Failure queue_audio(SourceRun& run, SongRecord& record, const SongBuffer& buffer) {
  const SongSettings& settings = run.batch.settings;
  const ReportFigures figures = report_figures(record.song);
  const int64_t position = figures.position;
  // Standard output failing is no reason to write no audio: the songs are still written.
  if (!settings.json && settings.verbose) tell_details(run.batch, record);
  const bool adlib = plays_on_adlib(run.batch.audio->target());
  if (!is_xmidi(record) && adlib) {
    warn(run, position,
         "is not XMIDI: the AdLib plays XMIDI songs alone, no audio written (the SoundFont "
         "plays every format)");
    if (settings.json) tell_details(run.batch, record);
    return {};
  }
  std::optional<AudioSong> song;
  if (!is_xmidi(record)) {
    // Played as it is, or as converted: no loop of its own to play out.
    std::optional<std::vector<uint8_t>> smf;
    if (!buffer.too_large()) smf = smf_of_other(record.song, buffer.bytes());
    const std::optional<uint64_t> end =
        smf ? smf_end_ticks(smf->data(), smf->size()) : std::nullopt;
    if (end) {
      song = AudioSong{};
      song->smf = std::move(*smf);
      song->music_end = *end;
    }
  } else if (!buffer.too_large()) {
    const SmfPlanner plan = [&](const MidiConversion& conversion) {
      return buffer.plan(conversion);
    };
    song = settings.intro_loop
               ? looped_audio_song(plan)
               : audio_song(plan, settings.midi_conversion.loops, settings.fade_seconds);
  }
  if (!song) {
    warn(run, position,
         buffer.too_large() ? "is larger than 64 MiB, no audio written"
         : is_xmidi(record) ? "has no playable XMIDI sequence, no audio written"
                            : "has nothing to play, no audio written");
    if (settings.json) tell_details(run.batch, record);
    return {};
  }
  // The AdLib plays the song's own events through the driver's model.
  if (adlib) song->form_data = buffer.bytes();
  song->name = output_name(run.names, record.index, audio_extension(settings.audio_format));
  // The title names the file the song is in, without the folders (or the archive) it is in.
  const std::string& in = record.member ? *record.member : record.source;
  const std::string in_file = last_path_name(in, "/\\");
  // Its line in the playlist, once its length is known.
  PlaylistEntry listed{record.index, last_path_name(song->name, platform::kFolderSeparators),
                       song_tags({}, in_file, record.index, 0, 0, 0).title};
  const std::optional<size_t> playlist = playlist_of(run, song->name, in_file);
  if (settings.keep_existing && run.batch.disk.look(song->name, Links::kLeave).found()) {
    // Kept, and not rendered again: a run again after one cut short renders only what is
    // missing.
    ++run.batch.totals.files_kept;
    if (playlist) run.batch.playlists[*playlist].entries.push_back(listed);
    if (settings.json) tell_details(run.batch, record);
    return {};
  }
  song->sources = &run.batch.sources;
  song->source = run.source.path;
  Run& batch = run.batch;
  ++batch.totals.files_written;
  if (batch.progress != nullptr) batch.progress->count_queued();
  // Its tags once the scan has counted the source's songs.
  SourceRun::HeldAudio held{std::move(*song), nullptr,  in_file,
                            record.index,     position, figures.length};
  held.done = [&batch, record, position, source = run.source_name, playlist,
               listed](const AudioOutcome& outcome) mutable {
    if (batch.progress != nullptr) batch.progress->count_rendered(outcome.seconds);
    if (playlist && outcome.file) {
      listed.seconds = outcome.seconds;
      batch.playlists[*playlist].entries.push_back(listed);
    }
    if (outcome.kept) ++batch.totals.files_kept;
    LinePrinter& lines = batch.lines;
    if (outcome.unplayable) lines.warn(source, position, "can't be played, no audio written");
    if (outcome.cut) {
      lines.warn(source, position, "plays longer than --max-length, its audio cut there");
    }
    for (const std::string& note : adlib_notes(outcome)) lines.warn(source, position, note);
    if (!batch.settings.json) return Failure{};
    SongRecord described = record;
    described.audio_file = outcome.file;
    tell_details(batch, described);
    return Failure{};
  };
  run.held_audio.push_back(std::move(held));
  return {};
}

// Reads a listed song through, to learn whether it is whole, into `buffer` if given.
Failure list_song(const SourceRun& run, SongScanner& scanner, SongRecord& record,
                  SongBuffer* buffer) {
  ByteSinks sinks;
  if (buffer != nullptr) sinks.add(buffer);
  const CopyResult copied = scanner.copy(record.song, sinks);
  // Nothing is written, so only the read can fail.
  if (copied.failure != ScanFailure::kNone) return run.read_failure(scanner);
  if (warn_if_changed(run, record, copied)) return {};
  record.truncated = copied.cut_short;
  warn_if_cut_short(run, record);
  return {};
}

}  // namespace

Failure queue_held_audio(SourceRun& run) {
  std::vector<SourceRun::HeldAudio> held;
  held.swap(run.held_audio);
  Failure failure;
  for (SourceRun::HeldAudio& song : held) {
    song.song.tags = song_tags(run.source.album, song.file_name, song.index, run.numbered,
                               song.position, song.length);
    if (!failure) failure = run.batch.audio->add(std::move(song.song), std::move(song.done));
  }
  return failure;
}

// Lists or writes the song, as the settings say, and reports it.
Failure handle_song(SourceRun& run, SongScanner& scanner, SongRecord& record) {
  const SongSettings& settings = run.batch.settings;
  // A song --songs leaves out gets no file of any kind, and no line but its JSON: the report
  // says what was written. A list lists every song.
  const bool writes = !settings.list && settings.songs.picks(record.index);
  const bool left_out = !settings.list && !writes;
  const bool describes = settings.json || (settings.verbose && !left_out);
  // A list no one reads is of no use: nothing is left to do. The report line is made only where
  // it is printed: with -q, making it was most of the time a file of many songs took.
  LinePrinter& lines = run.batch.lines;
  const bool reported =
      settings.json || left_out ||
      (lines.quiet() ? !lines.out_failed() : lines.report(classic_report_line(record.song)));
  if (!reported && settings.list) return lines.output_failure();
  SongBuffer buffer;
  const bool audio = run.batch.audio != nullptr && writes;
  SongBuffer* keeps = describes || ((settings.midi || audio) && writes) ? &buffer : nullptr;
  Failure failure =
      writes ? write_song(run, scanner, record, keeps) : list_song(run, scanner, record, keeps);
  bool written = writes;
  if (refused(run, failure)) {
    // Nothing of it is written; its details are still told.
    written = false;
    failure = keeps != nullptr ? list_song(run, scanner, record, keeps) : Failure{};
  }
  // A song that changed while it was read gets no file of any kind, and no line.
  if (failure || record.changed) return failure;
  if (written && settings.midi) {
    failure = write_midi(run, record, buffer);
    if (refused(run, failure)) failure = {};
  }
  if (failure) return failure;
  if (describes && is_xmidi(record)) record.details = buffer.details(record.song.form_length);
  if (audio && written) return queue_audio(run, record, buffer);
  if (!describes) return {};
  if (!tell_details(run.batch, record) && settings.list) return run.batch.lines.output_failure();
  return {};
}

}  // namespace sngcut
