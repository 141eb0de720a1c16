// The other formats' conversions: each song read into timed MIDI events, then written as a
// Standard MIDI File. MUS has its own events; HMP and HMI hold MIDI events with delays of their
// own, and HMI's notes carry their length.
#include "midi/other_to_smf.h"

#include <algorithm>
#include <cstring>

#include "midi/smf_track.h"
#include "midi/xmidi_events.h"

namespace sngcut {

namespace {

struct TimedEvent {
  uint64_t at;
  std::vector<uint8_t> bytes;  // with its status
};
using Track = std::vector<TimedEvent>;

uint16_t le16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}
uint32_t le32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

void put_be(std::vector<uint8_t>& to, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) to.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The file: MThd, then each track's events in time order (a Note Off before what starts at its
// time keeps a note struck again), each ending with End of Track; the first track opens with
// the tempo.
std::vector<uint8_t> smf_of(std::vector<Track> tracks, uint16_t division, uint32_t tempo) {
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0};
  file.push_back(tracks.size() == 1 ? 0 : 1);
  put_be(file, static_cast<uint32_t>(tracks.size()), 2);
  put_be(file, division, 2);
  for (size_t index = 0; index < tracks.size(); ++index) {
    Track& track = tracks[index];
    std::stable_sort(track.begin(), track.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.at < b.at; });
    std::vector<uint8_t> events;
    if (index == 0) {
      events.insert(events.end(), {0x00, 0xFF, 0x51, 0x03});
      put_be(events, tempo, 3);
    }
    uint64_t time = 0;
    for (const TimedEvent& event : track) {
      if (event.bytes.size() >= 2 && event.bytes[0] == 0xFF && event.bytes[1] == 0x2F) continue;
      put_varlen(events, static_cast<uint32_t>(std::min<uint64_t>(event.at - time, kMaxVarlen)));
      time = event.at;
      events.insert(events.end(), event.bytes.begin(), event.bytes.end());
    }
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put_be(file, static_cast<uint32_t>(events.size()), 4);
    file.insert(file.end(), events.begin(), events.end());
  }
  return file;
}

// A reader of bytes that stops at their end.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
  // A Standard MIDI variable-length number.
  uint32_t varlen() {
    uint32_t value = 0;
    for (int i = 0; i < 4 && more(); ++i) {
      const uint8_t byte = next();
      value = value << 7 | (byte & 0x7F);
      if ((byte & 0x80) == 0) break;
    }
    return value;
  }
};

// --- MUS ---

constexpr uint8_t kMusRhythm = 15;
constexpr uint8_t kMidiRhythm = 9;
// MUS controllers 1 to 9: bank, modulation, volume, pan, expression, reverb, chorus, sustain,
// soft pedal; its system events 10 to 14: sounds off, notes off, mono, poly, reset.
constexpr uint8_t kMusControllers[] = {0, 1, 7, 10, 11, 91, 93, 64, 67};
constexpr uint8_t kMusSystemEvents[] = {120, 123, 126, 127, 121};

uint8_t midi_channel(uint8_t mus) {
  if (mus == kMusRhythm) return kMidiRhythm;
  return mus >= kMidiRhythm ? static_cast<uint8_t>(mus + 1) : mus;
}

}  // namespace

std::optional<std::vector<uint8_t>> mus_to_smf(const uint8_t* data, size_t size) {
  if (size < 16 || std::memcmp(data, "MUS\x1a", 4) != 0) return std::nullopt;
  const size_t start = le16(data + 6);
  const size_t end = std::min<size_t>(size, start + le16(data + 4));
  if (start >= end) return std::nullopt;
  Bytes score{data + start, end - start};
  Track track;
  uint8_t volumes[16];
  std::fill(std::begin(volumes), std::end(volumes), 127);
  uint64_t time = 0;
  while (score.more()) {
    const uint8_t event = score.next();
    const uint8_t mus = event & 0x0F;
    const uint8_t channel = midi_channel(mus);
    const int type = (event >> 4) & 0x07;
    if (type == 6) break;  // the score's end
    std::vector<uint8_t> midi;
    switch (type) {
      case 0:
        midi = {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(score.next() & 0x7F),
                64};
        break;
      case 1: {
        const uint8_t note = score.next();
        if (note & 0x80) volumes[mus] = score.next() & 0x7F;
        midi = {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note & 0x7F),
                volumes[mus]};
        break;
      }
      case 2: {
        const uint8_t bend = score.next();
        midi = {static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>((bend & 1) << 6),
                static_cast<uint8_t>(bend >> 1)};
        break;
      }
      case 3: {
        const uint8_t number = score.next();
        if (number >= 10 && number <= 14) {
          midi = {static_cast<uint8_t>(0xB0 | channel), kMusSystemEvents[number - 10], 0};
        }
        break;
      }
      case 4: {
        const uint8_t number = score.next();
        const uint8_t value = score.next() & 0x7F;
        if (number == 0) {
          midi = {static_cast<uint8_t>(0xC0 | channel), value};
        } else if (number <= 9) {
          midi = {static_cast<uint8_t>(0xB0 | channel), kMusControllers[number - 1], value};
        }
        break;
      }
      case 5:  // the end of a measure: nothing heard
        break;
      default:
        score.next();
        break;
    }
    if (!midi.empty()) track.push_back({time, std::move(midi)});
    if (event & 0x80) time += score.varlen();
  }
  if (track.empty()) return std::nullopt;
  // 70 ticks a quarter note of half a second: MUS's 140 ticks a second.
  return smf_of({std::move(track)}, 70, 500000);
}

namespace {

// --- HMP and HMI: MIDI events with their own delays ---

// HMP's delays: seven bits a byte, the least significant first, the last byte's top bit set.
uint32_t hmp_delay(Bytes& bytes) {
  uint32_t value = 0;
  for (int shift = 0; shift < 28 && bytes.more(); shift += 7) {
    const uint8_t byte = bytes.next();
    value |= uint32_t{byte & 0x7Fu} << shift;
    if (byte & 0x80) break;
  }
  return value;
}

int data_bytes(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// One track's events from `bytes` on, to its End of Track or its end. `delay` reads a delay;
// with `notes_have_length` a Note On is followed by its length, a Standard MIDI number, and its
// Note Off is added at that time.
template <class Delay>
Track midi_events(Bytes bytes, Delay delay, bool notes_have_length) {
  Track track;
  uint64_t time = 0;
  uint8_t running = 0;
  while (bytes.more()) {
    time += delay(bytes);
    if (!bytes.more()) break;
    uint8_t status = bytes.data[bytes.at];
    if (status & 0x80) {
      bytes.next();
    } else if (running == 0) {
      break;  // data with no status before it: nothing more can be read
    } else {
      status = running;
    }
    if (status == 0xFF) {
      const uint8_t type = bytes.next();
      const uint32_t length = bytes.varlen();
      if (type == 0x2F) break;
      std::vector<uint8_t> meta = {0xFF, type};
      put_varlen(meta, length);
      for (uint32_t i = 0; i < length && bytes.more(); ++i) meta.push_back(bytes.next());
      track.push_back({time, std::move(meta)});
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      const uint32_t length = bytes.varlen();
      std::vector<uint8_t> sysex = {status};
      put_varlen(sysex, length);
      for (uint32_t i = 0; i < length && bytes.more(); ++i) sysex.push_back(bytes.next());
      track.push_back({time, std::move(sysex)});
      continue;
    }
    if (status >= 0xF0) break;  // an event of the format's own: the track is read no further
    running = status;
    std::vector<uint8_t> event = {status};
    for (int i = 0; i < data_bytes(status); ++i) event.push_back(bytes.next() & 0x7F);
    const bool note_on = (status & 0xF0) == 0x90;
    if (notes_have_length && note_on) {
      const uint32_t length = bytes.varlen();
      track.push_back({time + length, {static_cast<uint8_t>(0x80 | (status & 0x0F)), event[1], 0}});
    }
    track.push_back({time, std::move(event)});
  }
  return track;
}

constexpr size_t kHmpHeaderSize = 0x40;

}  // namespace

std::optional<std::vector<uint8_t>> hmp_to_smf(const uint8_t* data, size_t size) {
  if (size < kHmpHeaderSize || std::memcmp(data, "HMIMIDIP", 8) != 0) return std::nullopt;
  const bool later = std::memcmp(data + 8, "013195", 6) == 0;
  const uint32_t chunks = le32(data + 0x30);
  const uint32_t ticks_a_second = le32(data + 0x38);
  size_t at = later ? 0x388 : 0x308;
  std::vector<Track> tracks;
  for (uint32_t chunk = 0; chunk < chunks && at + 12 <= size; ++chunk) {
    const uint32_t length = le32(data + at + 4);
    if (length < 12) break;
    const size_t end = std::min<size_t>(size, at + length);
    tracks.push_back(midi_events(Bytes{data + at + 12, end - at - 12}, hmp_delay, false));
    at += length;
  }
  if (tracks.empty()) return std::nullopt;
  const uint16_t division = static_cast<uint16_t>(
      std::clamp<uint32_t>(ticks_a_second == 0 ? 60 : ticks_a_second, 1, 0x7FFF));
  return smf_of(std::move(tracks), division, 1000000);
}

namespace {

constexpr size_t kHmiTicksAt = 0xD4;
constexpr size_t kHmiTrackCountAt = 0xE4;
constexpr size_t kHmiTracksAt = 0x172;
constexpr size_t kHmiTrackDataAt = 0x57;

uint32_t smf_delay(Bytes& bytes) {
  return bytes.varlen();
}

}  // namespace

std::optional<std::vector<uint8_t>> hmi_to_smf(const uint8_t* data, size_t size) {
  if (size < kHmiTracksAt || std::memcmp(data, "HMI-MIDISONG061595", 18) != 0) {
    return std::nullopt;
  }
  const size_t count = data[kHmiTrackCountAt];
  std::vector<size_t> starts;
  for (size_t track = 0; track < count && kHmiTracksAt + 4 * track + 4 <= size; ++track) {
    starts.push_back(le32(data + kHmiTracksAt + 4 * track));
  }
  std::vector<Track> tracks;
  for (size_t track = 0; track < starts.size(); ++track) {
    const size_t start = starts[track];
    if (start + kHmiTrackDataAt + 4 > size) continue;
    const size_t events = start + le32(data + start + kHmiTrackDataAt);
    // A track ends where the next begins, the last at the file's end.
    size_t end = size;
    for (const size_t other : starts) {
      if (other > start) end = std::min(end, other);
    }
    if (events >= end) continue;
    tracks.push_back(midi_events(Bytes{data + events, end - events}, smf_delay, true));
  }
  if (tracks.empty()) return std::nullopt;
  const uint16_t division = std::max<uint16_t>(data[kHmiTicksAt], 1);
  return smf_of(std::move(tracks), division, 1000000);
}

}  // namespace sngcut

namespace sngcut {

std::optional<std::vector<uint8_t>> rmid_smf(const uint8_t* data, size_t size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "RMID", 4) != 0) {
    return std::nullopt;
  }
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t length = le32(data + at + 4);
    if (std::memcmp(data + at, "data", 4) == 0) {
      const size_t end = std::min<size_t>(size, at + 8 + size_t{length});
      return std::vector<uint8_t>(data + at + 8, data + end);
    }
    at += 8 + size_t{length} + (length & 1);
  }
  return std::nullopt;
}

std::optional<uint64_t> smf_end_ticks(const uint8_t* data, size_t size) {
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return std::nullopt;
  const uint16_t division = static_cast<uint16_t>(data[12] << 8 | data[13]);
  if (division == 0 || (division & 0x8000) != 0) return std::nullopt;
  std::vector<std::pair<uint64_t, uint32_t>> tempos;  // (tick, microseconds a quarter note)
  uint64_t last = 0;
  size_t at =
      8 + (uint32_t{data[4]} << 24 | uint32_t{data[5]} << 16 | uint32_t{data[6]} << 8 | data[7]);
  while (at + 8 <= size) {
    const size_t length = uint32_t{data[at + 4]} << 24 | uint32_t{data[at + 5]} << 16 |
                          uint32_t{data[at + 6]} << 8 | data[at + 7];
    const size_t end = std::min(size, at + 8 + length);
    if (std::memcmp(data + at, "MTrk", 4) == 0) {
      Bytes bytes{data + at + 8, end - at - 8};
      uint64_t tick = 0;
      uint8_t running = 0;
      while (bytes.more()) {
        tick += bytes.varlen();
        if (!bytes.more()) break;
        uint8_t status = bytes.data[bytes.at];
        if (status & 0x80) {
          bytes.next();
        } else if (running == 0) {
          break;
        } else {
          status = running;
        }
        if (status == 0xFF) {
          const uint8_t type = bytes.next();
          const uint32_t meta = bytes.varlen();
          if (type == 0x51 && meta == 3 && bytes.at + 3 <= bytes.size) {
            const uint8_t* t = bytes.data + bytes.at;
            tempos.push_back({tick, uint32_t{t[0]} << 16 | uint32_t{t[1]} << 8 | t[2]});
          }
          bytes.at = std::min(bytes.size, bytes.at + meta);
        } else if (status == 0xF0 || status == 0xF7) {
          bytes.at = std::min(bytes.size, bytes.at + bytes.varlen());
        } else {
          running = status;
          bytes.at = std::min(bytes.size, bytes.at + static_cast<size_t>(data_bytes(status)));
        }
        last = std::max(last, tick);
      }
    }
    at = end;
  }
  std::stable_sort(tempos.begin(), tempos.end());
  // Microseconds to `last`, tempo by tempo, from 120 beats a minute.
  double microseconds = 0;
  uint64_t from = 0;
  uint32_t tempo = 500000;
  for (const auto& [tick, next_tempo] : tempos) {
    if (tick >= last) break;
    microseconds += static_cast<double>(tick - from) * tempo / division;
    from = tick;
    tempo = next_tempo;
  }
  microseconds += static_cast<double>(last - from) * tempo / division;
  return static_cast<uint64_t>(microseconds * xmidi::kTicksPerSecond / 1e6 + 0.5);
}

}  // namespace sngcut
