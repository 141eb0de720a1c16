// Turns an XMIDI event list (delays, notes with durations) into one SMF track of delta times.
#include "xmidi_to_smf.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <tuple>

#include "xmidi_events.h"

namespace {

// MIDI variable-length numbers hold at most 28 bits in four bytes.
constexpr uint32_t kMaxVarlen = 0x0FFFFFFF;
constexpr uint32_t kDefaultTempo = 500000;  // µs a quarter note, where a song sets none
// MThd (14 bytes), the MTrk header (8) and the tempo event at time 0 (7).
constexpr size_t kTrackStart = 22;
constexpr size_t kTempoEventSize = 7;

}  // namespace

// SMF readers take at most four groups (kMaxVarlen), which the callers keep to; room for the
// five that any 32-bit value needs keeps this safe whatever it is given.
void put_varlen(std::vector<uint8_t>& to, uint32_t value) {
  uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (count-- > 1) to.push_back(groups[count] | 0x80);
  to.push_back(groups[0]);
}

namespace {

struct Track {
  std::vector<uint8_t> bytes;
  uint64_t time = 0;    // of the last event written
  uint8_t running = 0;  // status the next channel message may leave out; 0 for none
};

bool put_delta(Track& track, uint64_t at) {
  const uint64_t delta = at - track.time;
  if (delta > kMaxVarlen) return false;  // a silence no SMF delta can hold
  put_varlen(track.bytes, static_cast<uint32_t>(delta));
  track.time = at;
  return true;
}

bool put_channel(Track& track, uint64_t at, uint8_t status, const uint8_t* data, int count) {
  if (!put_delta(track, at)) return false;
  if (status != track.running) track.bytes.push_back(status);
  track.running = status;
  track.bytes.insert(track.bytes.end(), data, data + count);
  return true;
}

// A meta or SysEx event, whose bytes are the same in XMIDI and SMF. Either cancels running
// status, so the next channel message writes its status again.
bool put_other(Track& track, uint64_t at, const uint8_t* event, size_t size) {
  if (!put_delta(track, at)) return false;
  track.bytes.insert(track.bytes.end(), event, event + size);
  track.running = 0;
  return true;
}

struct NoteOff {
  uint64_t time;
  uint64_t order;  // of its Note On, so Note Offs due together keep the notes' order
  uint8_t status;
  uint8_t key;

  bool operator>(const NoteOff& other) const {
    return std::tie(time, order) > std::tie(other.time, other.order);
  }
};

using NoteOffs = std::priority_queue<NoteOff, std::vector<NoteOff>, std::greater<NoteOff>>;

struct Conversion {
  Track track;
  NoteOffs note_offs;
  uint64_t notes = 0;
  uint64_t now = 0;  // XMIDI ticks so far
  std::optional<uint32_t> tempo;
};

bool put_note_off(Track& track, uint64_t at, const NoteOff& off) {
  const uint8_t data[2] = {off.key, 0x40};
  return put_channel(track, at, off.status, data, 2);
}

// Writes the Note Offs due by `now` at their own times. They go before the events at `now`,
// so a key struck again as its previous note ends is released first.
bool release_due(Conversion& c) {
  while (!c.note_offs.empty() && c.note_offs.top().time <= c.now) {
    if (!put_note_off(c.track, c.note_offs.top().time, c.note_offs.top())) return false;
    c.note_offs.pop();
  }
  return true;
}

// Releases the notes still sounding when the sequence ends, then ends the track.
bool finish(Conversion& c) {
  if (!release_due(c)) return false;
  for (; !c.note_offs.empty(); c.note_offs.pop()) {
    if (!put_note_off(c.track, c.now, c.note_offs.top())) return false;
  }
  const uint8_t end_of_track[3] = {0xFF, 0x2F, 0x00};
  return put_other(c.track, c.now, end_of_track, 3);
}

// Copies one event; notes get their Note Offs queued, tempo events are left out: the delays
// already hold the timing, and the song's first tempo picks the division.
bool copy_event(Conversion& c, const xmidi::Event& event) {
  switch (event.kind) {
    case xmidi::EventKind::kChannel:
      return put_channel(c.track, c.now, event.status, event.data, event.data_size);
    case xmidi::EventKind::kNote:
      if (!put_channel(c.track, c.now, event.status, event.data, 2)) return false;
      c.note_offs.push(NoteOff{c.now + event.duration, c.notes++,
                               static_cast<uint8_t>(0x80 | event.channel()), event.data[0]});
      return true;
    case xmidi::EventKind::kMeta:
      if (event.meta_type == xmidi::kSetTempo) {
        if (!c.tempo) c.tempo = xmidi::tempo_of(event);
        return true;
      }
      return put_other(c.track, c.now, event.bytes, event.size);
    case xmidi::EventKind::kSysEx:
      return put_other(c.track, c.now, event.bytes, event.size);
  }
  return false;
}

// Runs through the events up to FF 2F, or up to the chunk's end where there is none.
bool copy_events(Conversion& c, xmidi::EventReader events) {
  xmidi::Event event;
  for (;;) {
    switch (events.next(&event)) {
      case xmidi::ReadResult::kEvent:
        break;
      case xmidi::ReadResult::kEnd:
        c.now = events.now();
        return finish(c);
      case xmidi::ReadResult::kBroken:
        return false;
    }
    c.now = event.time;
    if (!release_due(c) || !copy_event(c, event)) return false;
  }
}

// SMF ticks a quarter note: the multiple of 3 nearest to the quarter's length in 1/120 s, so the
// SMF tempo of division × 25000 / 3 µs is a whole number and keeps the song's beat.
uint16_t division_for(uint32_t tempo) {
  return static_cast<uint16_t>(std::max<uint32_t>(3, 3 * ((tempo + 12500) / 25000)));
}

void put_be(uint8_t* at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

void put_headers(std::vector<uint8_t>& file, uint16_t division, uint32_t track_length) {
  uint8_t* at = file.data();
  std::memcpy(at, "MThd", 4);
  put_be(at + 4, 6, 4);
  put_be(at + 8, 0, 2);  // format 0
  put_be(at + 10, 1, 2);
  put_be(at + 12, division, 2);
  std::memcpy(at + 14, "MTrk", 4);
  put_be(at + 18, track_length, 4);
  const uint32_t tempo = uint32_t{division} / 3 * 25000;
  const uint8_t tempo_event[4] = {0x00, 0xFF, 0x51, 0x03};
  std::memcpy(at + 22, tempo_event, 4);
  put_be(at + 26, tempo, 3);
}

}  // namespace

std::optional<std::vector<uint8_t>> xmidi_to_smf(const uint8_t* form_data, size_t size) {
  const xmidi::FormChunks form = xmidi::read_form_chunks(form_data, size);
  const xmidi::Chunk* events = form.first("EVNT");
  if (!form.whole || events == nullptr) return std::nullopt;
  Conversion c;
  // The headers and the tempo event go in front once the song's first tempo is known.
  c.track.bytes.resize(kTrackStart + kTempoEventSize);
  if (!copy_events(c, xmidi::EventReader(form_data + events->data_at, events->length))) {
    return std::nullopt;
  }
  const uint64_t track_length = c.track.bytes.size() - kTrackStart;
  if (track_length > UINT32_MAX) return std::nullopt;
  put_headers(c.track.bytes, division_for(c.tempo.value_or(kDefaultTempo)),
              static_cast<uint32_t>(track_length));
  return std::move(c.track.bytes);
}
