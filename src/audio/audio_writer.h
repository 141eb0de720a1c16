// The audio files of a run's songs, rendered and encoded on worker threads, one synthesizer
// each, while the run goes on finding songs; what each came to is handed back in the order
// the songs were given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adlib/opl_driver.h"
#include "adlib/timbre_bank.h"
#include "audio/audio_format.h"
#include "audio/audio_song.h"
#include "audio/soundfont_path.h"
#include "failure/failure.h"
#include "platform/disk.h"

namespace sngcut {

struct AudioSettings {
  AudioFormat format = AudioFormat::kWav;
  Synth synth = Synth::kSoundFont;
  std::shared_ptr<const adlib::TimbreBank> bank;  // with kAdlib (and kVgm)
  adlib::Chip chip = adlib::Chip::kOpl2;
  SoundFontChoice soundfont;          // the file to load
  int32_t fade_seconds = 10;          // the fade on the music of a song that would play forever
  int32_t threads = 1;                // workers, each with its own synthesizer
  int32_t quality = 7;                // of the lossy formats: 0 to 10, 10 the best
  int32_t max_length_seconds = 3600;  // every render is cut there, faded into the cut
  bool keep_existing = false;         // --no-clobber: a file put at a song's name stays
};

struct AudioOutcome {
  std::optional<std::string> file;  // the name written, where the song was
  bool kept = false;                // a file already at its name was kept, none written
  bool unplayable = false;          // the synthesizer's player refused the file
  bool cut = false;                 // it was cut at the longest a render may last
  bool vgm_full = false;            // its VGM file was cut at the most the format holds
  // Played on the AdLib, its notes all on these MIDI channels (1 to 16), which the driver
  // leaves silent: nothing was written.
  std::vector<uint8_t> silent_channels;
  double seconds = 0;  // of sound written, for the progress line
  // Played on the AdLib: the timbres it asked for that the bank lacks, and whether it lists
  // the timbres it needs (a TIMB chunk).
  std::vector<adlib::TimbreKey> missing_timbres;
  std::vector<adlib::TimbreKey> used_timbres;
  bool lists_timbres = true;
  Failure failure;  // the file could not be written
};

class AudioWriter {
 public:
  // What is done with a song's outcome, on the thread that gave the song; a failure it
  // returns stops the run.
  using Done = std::function<Failure(const AudioOutcome&)>;

  // Starts the workers, each loading the SoundFont once it is seen to be a regular file; null
  // with `*problem` ("FILE: reason") where it can't be loaded, or where this build renders no
  // audio. They write their files on `disk` while the run makes its own there.
  static std::unique_ptr<AudioWriter> start(Disk& disk, const AudioSettings& settings,
                                            std::string* problem);
  virtual ~AudioWriter() = default;

  // Queues the song. Waits while enough songs are queued, handing out what the oldest came to;
  // returns the first failure so far, after which no song is rendered any more.
  virtual Failure add(AudioSong song, Done done) = 0;
  // Waits for every song queued and hands out what each came to; the first failure.
  virtual Failure finish() = 0;
};

}  // namespace sngcut
