// What renders a song into its file, behind one interface: FluidSynth with a SoundFont and the
// AdLib chip, their sound encoded, and the chip's writes logged as a VGM file. The audio workers
// hold one renderer each and only hand it songs; what it needs and what a song came to are here.
#pragma once

#include <atomic>
#include <cstdint>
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
#include "songfile/song_file.h"

namespace sngcut {

struct AudioSettings {
  AudioFormat format = AudioFormat::kWav;
  RenderTarget target = RenderTarget::kSoundFont;
  std::shared_ptr<const adlib::TimbreBank> bank;  // where the target plays on the AdLib
  adlib::Chip chip = adlib::Chip::kOpl2;
  SoundFontChoice soundfont;          // the file to load
  int32_t fade_seconds = 10;          // the fade on the music of a song that would play forever
  int32_t threads = 1;                // workers, each with its own renderer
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

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Whether the song gives no file at all, which `outcome` then says (the AdLib leaves its
  // notes' channels silent). By default none is.
  virtual bool plays_nothing(const AudioSong& song, AudioOutcome* outcome);
  // Renders the song into `file`, made and empty: the seconds of sound written where it is
  // whole, else none, with `outcome` saying why (nothing where `cancel` stopped it).
  virtual std::optional<double> render(AudioSong& song, SongFile& file,
                                       const std::atomic<bool>& cancel, AudioOutcome* outcome) = 0;
};

// The AdLib's plays_nothing(): whether the song's notes are all on channels the driver leaves
// silent, which is said instead of a silent file.
bool plays_on_silent_channels(const AudioSong& song, AudioOutcome* outcome);

// Why the run's renderers can't be made, before any is: a library missing, a format the loaded
// libsndfile can't write, a SoundFont FluidSynth can't be given ("FILE: reason"); "" where
// they can.
std::string renderer_problem(Disk& disk, const AudioSettings& settings);

// One worker's renderer, loaded (a SoundFont, the chip's emulator); null with `*problem` saying
// why where it can't be.
std::unique_ptr<Renderer> load_renderer(const AudioSettings& settings, std::string* problem);

// The song rendered by `renderer` into the file it names on `disk`, which appears whole or not at
// all (with `keep_existing`, a file put at its name meanwhile is kept); what it came to.
AudioOutcome render_song(Renderer& renderer, AudioSong& song, DiskWriter& disk, bool keep_existing,
                         const std::atomic<bool>& cancel);

}  // namespace sngcut
