// A song played through the driver into a VGM file as players keep them: a song that ends goes
// on for its voices' release; an endless one holds one pass of its loop and the loop point, for
// the player to loop and fade; one that plays past the longest a file may last fades into the
// cut there; the tag names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "adlib/gd3_tag.h"
#include "adlib/opl_song.h"
#include "adlib/timbre_bank.h"
#include "adlib/vgm_file.h"
#include "midi/xmidi_events.h"

namespace sngcut {

namespace adlib {

// A release goes on for this at the most after the last key-off.
constexpr uint64_t kMostReleaseTicks = 5 * xmidi::kTicksPerSecond;

struct VgmSongSettings {
  uint64_t longest_tick = UINT64_MAX;  // where a file is cut at the latest
  uint64_t fade_ticks = 0;             // the fade into the cut
  VgmTags tags;
  uint64_t most_bytes = kVgmMostBytes;
};

struct VgmSong {
  OplPlay play;
  bool cut = false;      // it played on past the longest, and was cut there
  bool full = false;     // it was cut at the most a VGM file holds
  bool loops = false;    // it has a loop point
  uint64_t samples = 0;  // of 44,100 Hz
  bool written = false;  // the output took every byte
};

// The tag of a song's file: its title, the game it is from, the machine the chip stands for,
// `maker` (the tool and its version) and the notes.
VgmTags vgm_tags(const std::string& title, const std::string& game, const std::string& notes,
                 Chip chip, const std::string& maker);

// Plays the song in the `size` bytes of FORM data (from "XMID") on `chip` with `bank` into
// `out`. Nothing is written where it is not playable (play.playable).
VgmSong write_vgm_song(const uint8_t* form_data, size_t size, const TimbreBank& bank, Chip chip,
                       const VgmSongSettings& settings, VgmOutput& out);

}  // namespace adlib

}  // namespace sngcut
