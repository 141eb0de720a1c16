// What becomes of each song a run finds, as the command line asks: its lines, its files and
// its audio. Made once from the options (settings) and held by the run.
#pragma once

#include <cstdint>

#include "audio/audio_format.h"
#include "cli/song_list.h"
#include "midi/xmidi_to_smf.h"

namespace sngcut {

struct SongSettings {
  bool list = false;               // -n: each song found and reported, nothing written
  bool json = false;               // one JSON object a song in place of the report line
  bool verbose = false;            // a line of the song's details under each report line
  bool tells_format = false;       // formats other than XMIDI are looked for: lines name each's
  SongList songs;                  // --songs: only these songs' files; empty for every song
  bool keep_existing = false;      // --no-clobber: a song file already there is kept
  bool midi = false;               // --midi: a .mid beside each song's own file
  MidiConversion midi_conversion;  // --gm, --gs and --loops
  // With --audio, which the run's audio writer renders:
  AudioFormat audio_format = AudioFormat::kWav;
  bool adlib = false;         // played on the AdLib, which plays XMIDI alone
  bool intro_loop = false;    // --intro-loop: an endless song as intro and loop, marked
  int32_t fade_seconds = 10;  // of a song that would play forever
  bool playlist = false;      // --playlist: each source's audio files in SOURCE.m3u
  // What two sources whose song files clash can do: -o DIR given, --keep-apart given.
  bool output_folder_given = false;
  bool keep_apart = false;
};

}  // namespace sngcut
