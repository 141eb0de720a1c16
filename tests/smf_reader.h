// Reads Standard MIDI Files and XMIDI songs into timelines of timed events that tests compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace sngcut {

namespace smf {

using Bytes = std::vector<uint8_t>;

struct TimedEvent {
  int64_t ms;   // from the start, to the nearest millisecond
  Bytes bytes;  // whole: a status byte even where the file used running status

  bool operator==(const TimedEvent& other) const { return ms == other.ms && bytes == other.bytes; }
};
using Timeline = std::vector<TimedEvent>;

std::ostream& operator<<(std::ostream& out, const TimedEvent& event);

struct Tempo {
  uint64_t tick;
  uint32_t microseconds;  // a quarter note

  bool operator==(const Tempo& other) const {
    return tick == other.tick && microseconds == other.microseconds;
  }
};

struct File {
  uint16_t format = 0;
  uint16_t tracks = 0;
  uint16_t division = 0;              // ticks a quarter note
  std::vector<Tempo> tempos;          // every tempo event, in time order
  int64_t running_status_events = 0;  // channel messages that left out their status byte
  Timeline timeline;                  // the tracks merged; tempo events applied and left out
};

// Parses a format 0 or 1 SMF with a ticks-a-quarter division, strictly: no bytes outside the
// chunks, every track ending with End of Track, and no running status after a meta or SysEx
// event. std::nullopt where the file breaks any of that.
std::optional<File> read_smf(const Bytes& file);

// The timeline an XMIDI song plays, from the data of its FORM XMID chunk: ticks of 1/120 s; each
// Note On with its duration becomes the Note On and an "8n key 40" at its end, before the
// song's own events at that time; notes still sounding at the end (FF 2F, or the EVNT chunk's
// end) are released there, in the order they were due, before End of Track. Tempo events are left
// out, as they do not move XMIDI events.
std::optional<Timeline> read_xmidi(const uint8_t* form_data, size_t size);

// Whether the event chooses an instrument: a program change, or a bank select (controller 0 or
// 32).
bool chooses_instrument(const TimedEvent& event);
// The events of the timeline that do, or those that don't.
Timeline instrument_choices(const Timeline& timeline, bool choosing = true);

// The timeline without the RPN 0 controllers (101, 100, 6, 38) that tell a channel its
// pitch-bend range, which --gm and --gs add and the song itself lacks.
Timeline without_bend_range(const Timeline& timeline);

// Note Offs as "8n key 40", whichever way a writer spells them.
Timeline with_plain_note_offs(Timeline timeline);

// The events of `theirs` that `ours` lacks at the same millisecond, each of ours matching one of
// theirs at most, Note Offs compared however they are spelt.
Timeline missing_from(const Timeline& ours, const Timeline& theirs);

}  // namespace smf

}  // namespace sngcut
