// What one XMIDI song holds, read from its own chunks: for people and scripts to tell songs apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "midi/xmidi_events.h"

namespace sngcut {

struct SongDetails {
  // The ids of the FORM XMID's chunks in order ("TIMB", "EVNT", ...): four bytes each, whatever
  // they are; those whose header the song holds.
  std::vector<std::string> chunks;
  // Whether --midi makes a file of it: it has an EVNT chunk, and at least one of its events can
  // be read or its sequence ends at once. A song whose events break off, or are cut short by
  // the end of the source, plays as far as they go.
  bool playable = false;
  // Whether the song is there in full: the source holds its whole FORM, its chunks lie whole
  // within it, one is EVNT, and its events read to the end of the sequence (End of Track or the
  // end of the chunk). Bytes after the last chunk too few for a chunk's header are slack.
  bool complete = false;
  bool cut_short = false;  // the source ends before the FORM does
  // XMIDI ticks (1/120 s) at the end of the sequence: its End of Track, the end of its EVNT
  // chunk, or where its events break off; the figures below count the events before that.
  uint64_t ticks = 0;
  uint64_t notes = 0;             // Note Ons: every 9n event
  std::vector<uint8_t> channels;  // the MIDI channels, 1 to 16, any channel message uses; ascending
  std::optional<uint32_t> tempo;  // the first tempo event's microseconds a quarter note
  uint32_t loops = 0;             // FOR controllers (116), each opening a loop up to a NEXT (117)
  // Whether the song plays forever: a FOR of count 0 whose NEXT takes it back (one never
  // closed, or broken out of, plays once).
  bool endless_loop = false;

  double seconds() const { return static_cast<double>(ticks) / xmidi::kTicksPerSecond; }
};

// The details of a song from the data of its FORM XMID chunk (the bytes after "FORM" and its
// length, starting with "XMID"), of which `size` bytes are there: fewer than `form_length`, the
// FORM's own length, where the song was cut short. Reads nothing outside them.
SongDetails song_details(const uint8_t* form_data, size_t size, uint32_t form_length);

}  // namespace sngcut
