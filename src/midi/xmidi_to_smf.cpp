// Turns an XMIDI event list (delays, notes with durations) into one SMF track of delta times,
// twice: once to learn the track's size for the headers in front of it, then to write it.
#include "midi/xmidi_to_smf.h"

#include <algorithm>
#include <cstring>

#include "midi/note_offs.h"
#include "midi/smf_track.h"
#include "midi/xmidi_loops.h"

namespace sngcut {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // µs a quarter note, where a song sets none
// MThd (14 bytes), the MTrk header (8) and the tempo event at time 0 (7).
constexpr size_t kTrackStart = 22;
constexpr size_t kTempoEventSize = 7;
// Semitones up or down at the pitch wheel's ends, on the MT-32 and the AdLib driver alike.
constexpr uint8_t kMt32BendRange = 12;

// SMF ticks a quarter note: the multiple of 3 nearest to the quarter's length in 1/120 s, so the
// SMF tempo of division × 25000 / 3 µs is a whole number and keeps the song's beat.
uint16_t division_for(uint32_t tempo) {
  return static_cast<uint16_t>(std::max<uint32_t>(3, 3 * ((tempo + 12500) / 25000)));
}

uint32_t smf_tempo(uint16_t division) {
  return uint32_t{division} / 3 * 25000;
}

// The song's first tempo, among the events that can be read.
uint32_t first_tempo(xmidi::EventReader events) {
  xmidi::Event event;
  while (events.next(&event) == xmidi::ReadResult::kEvent) {
    if (const std::optional<uint32_t> tempo = xmidi::tempo_of(event)) return *tempo;
  }
  return kDefaultTempo;
}

class Conversion {
 public:
  Conversion(const SmfPlan& plan, ByteSink& out)
      : conversion_(plan.conversion), track_(out, smf_tempo(plan.division)) {}

  // Runs through the events up to FF 2F, the chunk's end or where they break off.
  bool copy_events(xmidi::LoopedEvents events) {
    xmidi::Event event;
    while (events.next(&event) == xmidi::ReadResult::kEvent) {
      if (!release_due(event.time) || !copy_event(event)) return false;
    }
    end_ = events.now();
    return finish(end_) && track_.flush();
  }
  uint64_t size() const { return track_.size(); }
  uint64_t end() const { return end_; }

 private:
  bool put_note_off(uint64_t at, const NoteOff& off) {
    const uint8_t data[2] = {off.key, 0x40};
    return track_.put_channel(at, off.status, data, 2);
  }

  // Writes the Note Offs due by `now` at their own times. They go before the events at `now`,
  // so a key struck again as its previous note ends is released first.
  bool release_due(uint64_t now) {
    now_ = now;
    return note_offs_.release_due(
        now, [this](const NoteOff& off) { return put_note_off(off.time, off); });
  }

  // Releases the notes still sounding when the sequence ends, then ends the track.
  bool finish(uint64_t end) {
    if (!release_due(end)) return false;
    if (!note_offs_.release_all([&](const NoteOff& off) { return put_note_off(end, off); })) {
      return false;
    }
    const uint8_t end_of_track[3] = {0xFF, 0x2F, 0x00};
    return track_.put_other(end, end_of_track, 3);
  }

  bool put_channel(const xmidi::Event& event) {
    return tell_bend_range(event.channel()) &&
           track_.put_channel(now_, event.status, event.data, event.data_size);
  }

  // The MT-32 bends ±12 semitones, a General MIDI or GS player ±2 unless told: under --gm and
  // --gs each channel is told with RPN 0 before its first event, so that bends sound as written.
  bool tell_bend_range(uint8_t channel) {
    if (!conversion_.instruments || (told_ >> channel & 1) != 0) return true;
    told_ = static_cast<uint16_t>(told_ | 1 << channel);
    const uint8_t rpn[4][2] = {{101, 0}, {100, 0}, {6, kMt32BendRange}, {38, 0}};
    const auto status = static_cast<uint8_t>(0xB0 | channel);
    for (const auto& controller : rpn) {
      if (!track_.put_channel(now_, status, controller, 2)) return false;
    }
    return true;
  }

  // A program or control change as the conversion of MT-32 instruments writes it.
  bool map_instrument(const xmidi::Event& event, Mt32Conversion to) {
    if (event.status >> 4 == 0xB) {
      return !mt32_keeps_control_change(event.data[0], to) || put_channel(event);
    }
    if (!tell_bend_range(event.channel())) return false;
    for (const ChannelEvent& mapped : mt32_program_change(event.channel(), event.data[0], to)) {
      if (!track_.put_channel(now_, mapped.status, mapped.data, mapped.data_size)) return false;
    }
    return true;
  }

  // Copies one event; notes get their Note Offs queued, tempo events are left out: the delays
  // already hold the timing, and the song's first tempo picks the division.
  bool copy_event(const xmidi::Event& event) {
    switch (event.kind) {
      case xmidi::EventKind::kChannel:
        if (conversion_.instruments && (event.status >> 4 == 0xB || event.status >> 4 == 0xC)) {
          return map_instrument(event, *conversion_.instruments);
        }
        return put_channel(event);
      case xmidi::EventKind::kNote:
        note_offs_.push(event.duration, static_cast<uint8_t>(0x80 | event.channel()),
                        event.data[0]);
        return put_channel(event);
      case xmidi::EventKind::kMeta:
        if (event.meta_type == xmidi::kSetTempo) return true;
        return track_.put_other(now_, event.bytes, event.size);
      case xmidi::EventKind::kSysEx:
        return track_.put_other(now_, event.bytes, event.size);
    }
    return false;
  }

  const MidiConversion& conversion_;
  SmfTrack track_;
  NoteOffQueue note_offs_;
  uint64_t now_ = 0;   // XMIDI ticks, on the timeline the loops played out make
  uint64_t end_ = 0;   // where the sequence ended
  uint16_t told_ = 0;  // the channels told their bend range, a bit each
};

// Takes bytes and keeps none: the planning run only counts them.
class NoSink : public ByteSink {
 public:
  bool take(const uint8_t*, size_t) override { return true; }
};

class VectorSink : public ByteSink {
 public:
  explicit VectorSink(std::vector<uint8_t>& to) : to_(to) {}
  bool take(const uint8_t* data, size_t size) override {
    to_.insert(to_.end(), data, data + size);
    return true;
  }

 private:
  std::vector<uint8_t>& to_;
};

void put_be(uint8_t* at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

}  // namespace

uint64_t SmfPlan::file_size() const {
  return kTrackStart + kTempoEventSize + uint64_t{track_size};
}

std::optional<SmfPlan> plan_smf(const uint8_t* form_data, size_t size,
                                const MidiConversion& conversion) {
  const xmidi::FormChunks form = xmidi::read_form_chunks(form_data, size);
  const xmidi::Chunk* evnt = form.first("EVNT");
  if (evnt == nullptr) return std::nullopt;
  const xmidi::EventReader events = xmidi::events_of(*evnt, form_data);
  xmidi::Event first;
  if (!xmidi::plays(xmidi::EventReader(events).next(&first))) return std::nullopt;
  SmfPlan plan{events, conversion, division_for(first_tempo(events)), 0};
  NoSink none;
  Conversion counting(plan, none);
  counting.copy_events(xmidi::LoopedEvents(events, conversion.loops));
  const uint64_t track_size = kTempoEventSize + counting.size();
  if (track_size > UINT32_MAX) return std::nullopt;  // more than an SMF track can hold
  plan.track_size = static_cast<uint32_t>(counting.size());
  plan.end_ticks = counting.end();
  return plan;
}

bool write_smf(const SmfPlan& plan, ByteSink& out) {
  uint8_t headers[kTrackStart + kTempoEventSize];
  std::memcpy(headers, "MThd", 4);
  put_be(headers + 4, 6, 4);
  put_be(headers + 8, 0, 2);  // format 0
  put_be(headers + 10, 1, 2);
  put_be(headers + 12, plan.division, 2);
  std::memcpy(headers + 14, "MTrk", 4);
  put_be(headers + 18, static_cast<uint32_t>(kTempoEventSize + plan.track_size), 4);
  const uint8_t tempo_event[4] = {0x00, 0xFF, 0x51, 0x03};
  std::memcpy(headers + 22, tempo_event, 4);
  put_be(headers + 26, smf_tempo(plan.division), 3);
  if (!out.take(headers, sizeof headers)) return false;
  Conversion conversion(plan, out);
  return conversion.copy_events(xmidi::LoopedEvents(plan.events, plan.conversion.loops));
}

std::optional<std::vector<uint8_t>> xmidi_to_smf(const uint8_t* form_data, size_t size,
                                                 const MidiConversion& conversion) {
  const std::optional<SmfPlan> plan = plan_smf(form_data, size, conversion);
  if (!plan) return std::nullopt;
  return smf_file(*plan);
}

std::vector<uint8_t> smf_file(const SmfPlan& plan) {
  std::vector<uint8_t> file;
  file.reserve(plan.file_size());
  VectorSink sink(file);
  write_smf(plan, sink);
  return file;
}

}  // namespace sngcut
