// Converts one XMIDI song to a Standard MIDI File that plays on the same timeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "find/byte_sink.h"
#include "midi/mt32_instruments.h"
#include "midi/xmidi_events.h"

namespace sngcut {

// What a conversion does beyond copying the events.
struct MidiConversion {
  // MT-32 instruments mapped to General MIDI or Roland GS ones; none: programs as they are.
  std::optional<Mt32Conversion> instruments;
  // 0: FOR and NEXT copied as they are, the loop bodies played once. Otherwise the loops are
  // played out (xmidi_loops.h), an endless one this many times.
  uint8_t loops = 0;
  // With instruments mapped, each channel is also told with RPN 0 (controllers 101 0, 100 0,
  // 6 12, 38 0) before its first event that the pitch wheel bends 12 semitones, as on an MT-32.
};

// A song ready to be written: its file's size is known before a byte of it is.
struct SmfPlan {
  xmidi::EventReader events;
  MidiConversion conversion;
  uint16_t division;       // SMF ticks a quarter note
  uint32_t track_size;     // the bytes of the track's events
  uint64_t end_ticks = 0;  // where the track ends (End of Track): SMF ticks, 1/120 s each
  uint64_t file_size() const;
};

// Plans the conversion of the data of one song's FORM XMID chunk (the bytes after "FORM" and
// its 4-byte length, starting with "XMID"; `size` is how many of them there are, which can be
// fewer than the FORM length says where the song was cut short) to a format 0 Standard MIDI File
// with one SMF tick per XMIDI tick. The song's events play as far as they can be read, and the
// notes still sounding then are released. std::nullopt where the bytes hold no EVNT chunk or not
// one event of it can be read. Keeps nothing but the notes sounding (note_offs.h), and needs the
// bytes until the plan is written.
std::optional<SmfPlan> plan_smf(const uint8_t* form_data, size_t size,
                                const MidiConversion& conversion = {});

// Writes the planned file, file_size() bytes in blocks; false once `out` refuses bytes.
bool write_smf(const SmfPlan& plan, ByteSink& out);

// The planned file in memory.
std::vector<uint8_t> smf_file(const SmfPlan& plan);

// The whole file in memory.
std::optional<std::vector<uint8_t>> xmidi_to_smf(const uint8_t* form_data, size_t size,
                                                 const MidiConversion& conversion = {});

}  // namespace sngcut
