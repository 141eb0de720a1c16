// The command line's options and operands, read into one struct before anything is done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_format.h"
#include "cli/progress.h"
#include "cli/song_list.h"
#include "find/scan_tuning.h"
#include "find/song_format.h"
#include "midi/xmidi_to_smf.h"

namespace sngcut {

struct Options {
  bool help = false;
  bool version = false;
  bool list = false;
  bool quiet = false;
  bool midi = false;
  bool recursive = false;             // a folder stands for the files below it
  bool json = false;                  // one JSON object a song in place of the report line
  bool verbose = false;               // a line of the song's details under each report line
  bool all = false;                   // also the songs whose first chunk is EVNT or RBRN, not TIMB
  bool raw = false;                   // archives and compressed streams searched as their bytes are
  FormatSet formats = kXmiOnly;       // --formats: the formats of song looked for
  MidiConversion midi_conversion;     // --gm, --gs and --loops, which need --midi
  std::optional<AudioFormat> audio;   // --audio: each song also rendered to a file of this format
  std::string soundfont;              // --soundfont; empty: the environment's, then Debian's
  int32_t fade_seconds = 10;          // --fade: of a song that would play forever
  int32_t audio_quality = 7;          // --quality: the lossy formats', 0 to 10 (best)
  int32_t max_length_seconds = 3600;  // --max-length: every render is cut there, faded
  std::optional<Synth> synth;         // --synth; none: the SoundFont, but for --audio=vgm
  std::string bank;                   // --bank: the AdLib's timbre bank, which it needs
  int32_t opl = 0;                    // --opl: 2 or 3; 0: as the bank suits
  std::string audio_setting;  // the last of --soundfont, --fade, ... given: they need --audio
  SongList songs;             // --songs: only these songs' files; empty for every song
  bool no_clobber = false;    // --no-clobber: a song file already there is kept
  bool playlist = false;      // --playlist: each source's audio files listed in SOURCE.m3u
  bool intro_loop = false;    // --intro-loop: an endless song as intro and loop, marked
  bool keep_apart = false;    // --keep-apart: each source's songs in DIR/SOURCE/
  ProgressMode progress = ProgressMode::kAuto;
  std::string output_folder;  // empty: beside each source
  std::vector<std::string> sources;
  int32_t minimum = 0;         // songs this long or shorter are passed over
  bool minimum_given = false;  // by -s, which makes every operand a source
  int32_t threads = 0;         // -T: the workers that scan a large file; 0 chooses, 1 is none
  ScanTuning tuning;           // not from the command line: the tool's figures, or a test's
};

// The most threads -T takes.
constexpr int32_t kMaxThreads = 64;
// The longest fade --fade takes: a worker holds that much sound back, 350 kB a second.
constexpr int32_t kMaxFadeSeconds = 30;
// The most times --loops plays an endless loop: as often as a loop's own count may say.
constexpr int32_t kMaxLoops = 127;
// --quality's best.
constexpr int32_t kMaxAudioQuality = 10;
// The longest render --max-length takes: a day.
constexpr int32_t kMaxRenderSeconds = 86400;

// Fills `options` from the arguments (argv[0] is the program's name), as GNU tools read them:
// options anywhere among the operands, short ones combined (-nq, -oDIR), long ones abbreviated
// where no other begins the same way, `--` ending the options and `-` an operand. Every operand
// is a source, but for the classic `SOURCE MINSIZE`: exactly two operands, the second a whole
// decimal number, and no -s. Returns what is wrong with them, or "" when nothing is.
std::string parse_options(int argc, const char* const* argv, Options* options);

// A note on options that are taken but do nothing together ("" where there is none): said on
// standard error, without changing the status.
std::string option_note(const Options& options);

// The minimum song length from its text, the way C's atoi reads it but with 32-bit wrap-around
// in place of overflow: white space, a sign, digits up to the first non-digit; no digits is 0.
int32_t parse_minimum(const char* text);

// Whether the run keeps the song of this number in its source (all of them without --songs).
bool wants_song(const Options& options, uint64_t number);

// Whether `text` is a whole decimal number: an optional sign, then digits and nothing else.
bool is_whole_number(const std::string& text);

}  // namespace sngcut
