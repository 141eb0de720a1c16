// Drives the model through a song's events in time, the loops played out.
#include "adlib/opl_song.h"

#include <algorithm>

#include "midi/xmidi_events.h"
#include "midi/xmidi_loops.h"

namespace sngcut {

namespace adlib {

namespace {

// The driver keeps 4 loops open, ignores a FOR beyond them and a Break, and plays its counted
// loops however the endless ones are played.
constexpr xmidi::LoopRules kDriverLoops{4, true, false};

// The (patch, bank) pairs of a TIMB chunk: a 16-bit little-endian count, then the pairs.
std::vector<TimbreKey> listed_timbres(const xmidi::Chunk& timb, const uint8_t* form_data) {
  std::vector<TimbreKey> keys;
  if (timb.held < 2) return keys;
  const uint8_t* data = form_data + timb.data_at;
  const size_t count = data[0] | size_t{data[1]} << 8;
  for (size_t i = 0; i < count && 2 + 2 * i + 1 < timb.held; ++i) {
    keys.push_back({data[2 + 2 * i], data[3 + 2 * i]});
  }
  return keys;
}

// A song's events as the driver reads them: a delay byte of 0 still waits a tick.
xmidi::EventReader driver_events(const xmidi::Chunk& evnt, const uint8_t* form_data) {
  return xmidi::events_of(evnt, form_data).count_zero_delay_as(1);
}

void add_once(std::vector<TimbreKey>* keys, const TimbreKey& key) {
  if (std::find(keys->begin(), keys->end(), key) == keys->end()) keys->push_back(key);
}

}  // namespace

OplPlay play_song(const uint8_t* form_data, size_t size, const TimbreBank& bank, Chip chip,
                  uint8_t endless_plays, RegisterSink& out, uint64_t last_tick) {
  OplPlay result;
  const xmidi::FormChunks chunks = xmidi::read_form_chunks(form_data, size);
  const xmidi::Chunk* evnt = chunks.first("EVNT");
  if (evnt == nullptr) return result;
  if (const xmidi::Chunk* timb = chunks.first("TIMB")) {
    result.has_timbre_list = true;
    for (const TimbreKey& key : listed_timbres(*timb, form_data)) {
      if (bank.find(key.bank, key.patch) == nullptr) add_once(&result.missing, key);
    }
  }
  xmidi::LoopedEvents events(driver_events(*evnt, form_data), std::max<uint8_t>(endless_plays, 1),
                             kDriverLoops);
  xmidi::Event event;
  xmidi::ReadResult read = events.next(&event);
  if (!xmidi::plays(read)) return result;
  result.playable = true;
  OplDriver driver(bank, chip, out);
  driver.start();
  uint64_t now = 0;
  for (; read == xmidi::ReadResult::kEvent; read = events.next(&event)) {
    if (event.time > last_tick) {
      result.cut = true;
      break;
    }
    now = event.time;
    driver.end_notes_due(now);
    driver.play(event, now);
  }
  if (read != xmidi::ReadResult::kEvent) now = std::min(events.now(), last_tick);
  if (result.cut) {
    now = last_tick;
    driver.end_notes_due(now);
  }
  result.end_tick = result.cut ? driver.end_all_notes_at(now) : driver.end_song(now);
  for (const TimbreKey& key : driver.missing()) add_once(&result.missing, key);
  result.used = driver.used();
  return result;
}

OplPlay play_song_silently(const uint8_t* form_data, size_t size, const TimbreBank& bank, Chip chip,
                           uint8_t endless_plays, uint64_t last_tick) {
  struct Nowhere : RegisterSink {
    void write(uint64_t, uint16_t, uint8_t) override {}
  } nowhere;
  return play_song(form_data, size, bank, chip, endless_plays, nowhere, last_tick);
}

uint64_t latest_end_tick(const uint8_t* form_data, size_t size, uint8_t endless_plays) {
  const xmidi::FormChunks chunks = xmidi::read_form_chunks(form_data, size);
  const xmidi::Chunk* evnt = chunks.first("EVNT");
  if (evnt == nullptr) return 0;
  xmidi::LoopedEvents events(driver_events(*evnt, form_data), std::max<uint8_t>(endless_plays, 1),
                             kDriverLoops);
  xmidi::Event event;
  while (events.next(&event) == xmidi::ReadResult::kEvent) {
  }
  return events.now();
}

std::optional<uint64_t> endless_passes_end(const uint8_t* form_data, size_t size, uint8_t plays) {
  const xmidi::FormChunks chunks = xmidi::read_form_chunks(form_data, size);
  const xmidi::Chunk* evnt = chunks.first("EVNT");
  if (evnt == nullptr) return std::nullopt;
  return xmidi::passes_end(driver_events(*evnt, form_data), plays, kDriverLoops);
}

std::vector<uint8_t> channels_left_silent(const uint8_t* form_data, size_t size) {
  const xmidi::FormChunks chunks = xmidi::read_form_chunks(form_data, size);
  const xmidi::Chunk* evnt = chunks.first("EVNT");
  if (evnt == nullptr) return {};
  xmidi::EventReader events = xmidi::events_of(*evnt, form_data);
  uint16_t channels = 0;  // bit n: MIDI channel n + 1
  xmidi::Event event;
  while (events.next(&event) == xmidi::ReadResult::kEvent) {
    if (event.kind != xmidi::EventKind::kNote) continue;
    const uint8_t channel = event.channel();
    // The driver sounds channels 2 to 10 (1 to its rhythm channel, counted from 0).
    if (channel >= 1 && channel <= OplDriver::kRhythmChannel) return {};
    channels = static_cast<uint16_t>(channels | 1u << channel);
  }
  std::vector<uint8_t> silent;
  for (uint8_t channel = 0; channel < OplDriver::kMidiChannels; ++channel) {
    if (channels & 1u << channel) silent.push_back(static_cast<uint8_t>(channel + 1));
  }
  return silent;
}

Chip default_chip(const TimbreBank& bank, bool named_opl) {
  return named_opl || bank.has_four_operator() ? Chip::kOpl3 : Chip::kOpl2;
}

}  // namespace adlib

}  // namespace sngcut
