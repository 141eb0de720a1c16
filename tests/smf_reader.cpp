// Reads SMF tracks and XMIDI event lists into millisecond timelines, written apart from the
// converter: XMIDI notes are sorted into place rather than queued.
#include "smf_reader.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <tuple>

namespace sngcut {

namespace smf {
namespace {

// A bounded view of bytes it doesn't own; the buffer must outlive it. `at` never passes `end`,
// which take relies on when it subtracts them.
struct Cursor {
  const uint8_t* data;
  size_t at;
  size_t end;

  bool byte(uint8_t* value) {
    if (at >= end) return false;
    *value = data[at++];
    return true;
  }
  // Seven bits a byte, highest first, with the top bit set on all but the last: 81 48 is 1 × 128 +
  // 72 = 200. Fails when a fourth byte still asks for more.
  bool varlen(uint32_t* value) {
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = 0;
      if (!byte(&b)) return false;
      *value = *value << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool take(uint32_t count, Bytes* to) {
    // Compared with what is left rather than added to `at`, so a huge count can't wrap; on failure
    // nothing is consumed.
    if (count > end - at) return false;
    to->insert(to->end(), data + at, data + at + count);
    at += count;
    return true;
  }
};

uint32_t be(const uint8_t* at, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | at[i];
  return value;
}

// For channel messages only; callers deal with statuses from F0 up before they ask.
int data_bytes(uint8_t status) {
  const int high = status >> 4;
  return high == 0xC || high == 0xD ? 1 : 2;
}

// The rest of a meta (FF) or SysEx (F0, F7) event after its status, as it stands in the file.
bool read_long_event(Cursor& in, uint8_t status, Bytes* event) {
  if (status == 0xFF && !in.take(1, event)) return false;
  const size_t length_at = in.at;
  uint32_t length = 0;
  if (!in.varlen(&length)) return false;
  // The length is copied as it was spelt, not encoded anew, so events compare equal only if their
  // lengths are written alike.
  event->insert(event->end(), in.data + length_at, in.data + in.at);
  return in.take(length, event);
}

struct TrackEvent {
  uint64_t tick;
  size_t track;
  size_t order;
  Bytes bytes;
};

// Takes the cursor by value, so the caller moves on by the chunk's length. Events may already be
// in `events` when it fails; read_smf then drops them all.
bool read_track(Cursor in, size_t track, std::vector<TrackEvent>* events, int64_t* running_uses) {
  uint64_t tick = 0;
  uint8_t running = 0;
  bool ended = false;
  size_t order = 0;
  while (in.at < in.end) {
    if (ended) return false;  // bytes after End of Track
    uint32_t delta = 0;
    uint8_t first = 0;
    if (!in.varlen(&delta) || !in.byte(&first)) return false;
    tick += delta;
    Bytes event;
    if (first >= 0xF0) {
      if (first != 0xFF && first != 0xF0 && first != 0xF7) return false;
      event.push_back(first);
      if (!read_long_event(in, first, &event)) return false;
      // Clearing this makes a data byte straight after a meta or SysEx event fail below.
      running = 0;
      ended = event == Bytes{0xFF, 0x2F, 0x00};
    } else {
      if (first < 0x80) {
        if (running == 0) return false;
        ++*running_uses;
        // The byte just read was data, not a status: step back so that the loop below reads it as
        // the first value.
        --in.at;
      } else {
        running = first;
      }
      event.push_back(running);
      for (int i = 0; i < data_bytes(running); ++i) {
        uint8_t value = 0;
        if (!in.byte(&value) || value >= 0x80) return false;
        event.push_back(value);
      }
    }
    events->push_back(TrackEvent{tick, track, order++, std::move(event)});
  }
  // False for an empty track too, as it has no End of Track.
  return ended;
}

bool is_tempo(const Bytes& event) {
  return event.size() == 6 && event[0] == 0xFF && event[1] == 0x51;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const TimedEvent& event) {
  out << event.ms << " ms:" << std::hex << std::setfill('0');
  for (uint8_t byte : event.bytes) out << ' ' << std::setw(2) << int{byte};
  return out << std::dec << std::setfill(' ');
}

std::optional<File> read_smf(const Bytes& bytes) {
  if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0 ||
      be(bytes.data() + 4, 4) != 6) {
    return std::nullopt;
  }
  File file;
  file.format = static_cast<uint16_t>(be(bytes.data() + 8, 2));
  file.tracks = static_cast<uint16_t>(be(bytes.data() + 10, 2));
  file.division = static_cast<uint16_t>(be(bytes.data() + 12, 2));
  // A division with its top bit set counts SMPTE frames rather than ticks a quarter note, and zero
  // would end up as a divisor below.
  if (file.format > 1 || (file.format == 0 && file.tracks != 1) || file.division == 0 ||
      file.division >= 0x8000) {
    return std::nullopt;
  }
  std::vector<TrackEvent> events;
  size_t at = 14;
  for (size_t track = 0; track < file.tracks; ++track) {
    // `at` never exceeds the size, since each chunk's length is checked before it is added, so the
    // subtraction can't wrap.
    if (bytes.size() - at < 8 || std::memcmp(bytes.data() + at, "MTrk", 4) != 0)
      return std::nullopt;
    const uint32_t length = be(bytes.data() + at + 4, 4);
    if (length > bytes.size() - at - 8) return std::nullopt;
    if (!read_track(Cursor{bytes.data(), at + 8, at + 8 + length}, track, &events,
                    &file.running_status_events)) {
      return std::nullopt;
    }
    at += 8 + length;
  }
  if (at != bytes.size()) return std::nullopt;

  // Format 1 tracks share the first track's tempo map: merge them by tick first.
  std::stable_sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
    return std::tie(a.tick, a.track, a.order) < std::tie(b.tick, b.track, b.order);
  });
  // Ticks × tempo divided by this gives milliseconds: at division 480 and tempo 500000, 240 ticks
  // are 120000000 / 480000 = 250 ms.
  const uint64_t per_ms = uint64_t{file.division} * 1000;
  // 500000 µs a quarter note is the SMF default until a tempo event says otherwise.
  uint64_t tempo = 500000, tick = 0, elapsed = 0;  // elapsed: µs × division, kept exact
  for (TrackEvent& event : events) {
    // The ticks up to this event are charged at the old tempo, so this must come before the tempo
    // changes.
    elapsed += (event.tick - tick) * tempo;
    tick = event.tick;
    if (is_tempo(event.bytes)) {
      tempo = be(event.bytes.data() + 3, 3);
      file.tempos.push_back(Tempo{event.tick, static_cast<uint32_t>(tempo)});
      continue;
    }
    // Adding half the divisor rounds to the nearest. Only the running total is divided, so
    // rounding errors don't build up.
    const int64_t ms = static_cast<int64_t>((elapsed + per_ms / 2) / per_ms);
    file.timeline.push_back(TimedEvent{ms, std::move(event.bytes)});
  }
  return file;
}

namespace {

struct SongEvent {
  uint64_t tick;
  int rank;      // 0 for a Note Off, which goes before the song's events at its tick
  uint64_t due;  // where a Note Off would be, had the sequence not ended before
  size_t order;
  Bytes bytes;
};

// Adding 60, half of 120, rounds to the nearest: tick 2 gives 2060 / 120 = 17 ms.
int64_t xmidi_ms(uint64_t tick) {
  return static_cast<int64_t>((tick * 1000 + 60) / 120);
}

// Walks the chunks after the XMID type and sets the cursor to the data of the first EVNT. A chunk
// that claims more than is left ends the search in failure.
bool find_evnt(const uint8_t* data, size_t size, Cursor* evnt) {
  if (size < 4 || std::memcmp(data, "XMID", 4) != 0) return false;
  for (size_t at = 4; size - at >= 8;) {
    const uint32_t length = be(data + at + 4, 4);
    if (length > size - at - 8) return false;
    if (std::memcmp(data + at, "EVNT", 4) == 0) {
      *evnt = Cursor{data, at + 8, at + 8 + length};
      return true;
    }
    at += 8 + length + (length & 1);
    // An odd last chunk without its pad byte lands one past the end; going on would wrap the
    // subtraction in the loop's condition.
    if (at > size) return false;
  }
  return false;
}

}  // namespace

std::optional<Timeline> read_xmidi(const uint8_t* form_data, size_t size) {
  Cursor in{nullptr, 0, 0};
  if (!find_evnt(form_data, size, &in)) return std::nullopt;
  std::vector<SongEvent> events;
  uint64_t tick = 0;
  while (in.at < in.end) {
    uint8_t status = 0;
    in.byte(&status);
    // In XMIDI, bytes below 80 are delays that add up: 7F 7F 02 waits 127 + 127 + 2 = 256 ticks.
    if (status < 0x80) {
      tick += status;
      continue;
    }
    Bytes event{status};
    if (status >= 0xF0) {
      if (status != 0xFF && status != 0xF0 && status != 0xF7) return std::nullopt;
      if (!read_long_event(in, status, &event)) return std::nullopt;
      if (event.size() >= 2 && event[0] == 0xFF && event[1] == 0x2F) break;
      if (!is_tempo(event)) events.push_back(SongEvent{tick, 1, tick, events.size(), event});
      continue;
    }
    for (int i = 0; i < data_bytes(status); ++i) {
      uint8_t value = 0;
      if (!in.byte(&value) || value >= 0x80) return std::nullopt;
      event.push_back(value);
    }
    const size_t order = events.size();
    events.push_back(SongEvent{tick, 1, tick, order, event});
    if ((status >> 4) == 0x9) {
      uint32_t duration = 0;
      if (!in.varlen(&duration)) return std::nullopt;
      const Bytes off{static_cast<uint8_t>(0x80 | (status & 0x0F)), event[1], 0x40};
      // The Note Off shares its Note On's order, so notes due at the same tick are released in the
      // order they began.
      events.push_back(SongEvent{tick + duration, 0, tick + duration, order, off});
    }
  }
  // Notes that would end after the sequence are released at its end, after all else there, in
  // the order they would have ended.
  for (SongEvent& event : events) {
    // Only Note Offs can lie past the final tick. One due exactly there keeps rank 0 and still
    // goes before the song's events; later ones get rank 2 and go after, sorted by `due`.
    if (event.tick > tick) {
      event.tick = tick;
      event.rank = 2;
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const SongEvent& a, const SongEvent& b) {
    return std::tie(a.tick, a.rank, a.due, a.order) < std::tie(b.tick, b.rank, b.due, b.order);
  });
  Timeline timeline;
  for (SongEvent& event : events) {
    timeline.push_back(TimedEvent{xmidi_ms(event.tick), std::move(event.bytes)});
  }
  // Added here because the loop stops at the song's own FF 2F without storing it, or runs out of
  // bytes with none.
  timeline.push_back(TimedEvent{xmidi_ms(tick), Bytes{0xFF, 0x2F, 0x00}});
  return timeline;
}

bool chooses_instrument(const TimedEvent& event) {
  const uint8_t high = event.bytes[0] >> 4;
  return high == 0xC || (high == 0xB && (event.bytes[1] == 0 || event.bytes[1] == 32));
}

Timeline instrument_choices(const Timeline& timeline, bool choosing) {
  Timeline out;
  for (const TimedEvent& event : timeline) {
    if (chooses_instrument(event) == choosing) out.push_back(event);
  }
  return out;
}

// Goes by controller number alone, so data entry meant for any other parameter is dropped as well.
Timeline without_bend_range(const Timeline& timeline) {
  Timeline out;
  for (const TimedEvent& event : timeline) {
    const bool rpn = (event.bytes[0] >> 4) == 0xB && event.bytes.size() == 3 &&
                     (event.bytes[1] == 101 || event.bytes[1] == 100 || event.bytes[1] == 6 ||
                      event.bytes[1] == 38);
    if (!rpn) out.push_back(event);
  }
  return out;
}

// A Note On with velocity 0 counts as a Note Off, and release velocities are all set to 40 hex, so
// only time, channel and key still matter.
Timeline with_plain_note_offs(Timeline timeline) {
  for (TimedEvent& event : timeline) {
    const uint8_t high = event.bytes[0] >> 4;
    if (high == 0x8 || (high == 0x9 && event.bytes.size() == 3 && event.bytes[2] == 0)) {
      event.bytes = {static_cast<uint8_t>(0x80 | (event.bytes[0] & 0x0F)), event.bytes[1], 0x40};
    }
  }
  return timeline;
}

// Each match is erased once used, so duplicates count: if theirs has an event twice and ours once,
// one is missing. The result keeps the order of `theirs`, with its Note Offs in the plain
// spelling.
Timeline missing_from(const Timeline& ours, const Timeline& theirs) {
  Timeline unmatched = with_plain_note_offs(ours);
  Timeline missing;
  for (const TimedEvent& event : with_plain_note_offs(theirs)) {
    const auto found = std::find(unmatched.begin(), unmatched.end(), event);
    if (found == unmatched.end()) {
      missing.push_back(event);
    } else {
      unmatched.erase(found);
    }
  }
  return missing;
}

}  // namespace smf

}  // namespace sngcut
