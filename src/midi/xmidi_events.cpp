// The one walk through an XMIDI song's chunks and events, which the MIDI conversion and the
// song details share; every read stays within the bytes it is given.
#include "midi/xmidi_events.h"

#include <cstring>

namespace sngcut {

namespace xmidi {
namespace {

uint32_t read_be32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

}  // namespace

bool Chunk::is(const char* four) const {
  return std::memcmp(id, four, 4) == 0;
}

const Chunk* FormChunks::first(const char* id) const {
  for (const Chunk& chunk : chunks) {
    if (chunk.is(id)) return &chunk;
  }
  return nullptr;
}

FormChunks read_form_chunks(const uint8_t* form_data, size_t size) {
  FormChunks form;
  if (size < 4 || std::memcmp(form_data, "XMID", 4) != 0) return form;
  size_t at = 4;
  while (at < size) {
    if (size - at < 8) return form;  // a header cut short, or slack that is no chunk
    Chunk chunk;
    std::memcpy(chunk.id, form_data + at, 4);
    chunk.length = read_be32(form_data + at + 4);
    chunk.data_at = at + 8;
    const size_t room = size - chunk.data_at;
    chunk.held = chunk.length < room ? chunk.length : room;
    form.chunks.push_back(chunk);
    if (chunk.held < chunk.length) return form;
    at = chunk.data_at + chunk.length;
    if (chunk.length % 2 == 1 && at < size) ++at;
  }
  return form;
}

EventReader events_of(const Chunk& evnt, const uint8_t* form_data) {
  return EventReader(form_data + evnt.data_at, evnt.held, evnt.held < evnt.length);
}

std::optional<uint32_t> tempo_of(const Event& event) {
  if (event.kind != EventKind::kMeta || event.meta_type != kSetTempo || event.payload_size != 3) {
    return std::nullopt;
  }
  const uint8_t* tempo = event.payload;
  return uint32_t{tempo[0]} << 16 | uint32_t{tempo[1]} << 8 | tempo[2];
}

bool EventReader::read_byte(uint8_t* value) {
  if (at_ >= end_) return false;
  *value = data_[at_++];
  return true;
}

// MIDI variable-length numbers: seven bits a byte, at most four bytes.
bool EventReader::read_varlen(uint32_t* value) {
  uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t byte = 0;
    if (!read_byte(&byte)) return false;
    result = result << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) {
      *value = result;
      return true;
    }
  }
  return false;
}

// Data bytes of a channel message; with no running status, each must be below 0x80.
bool EventReader::read_data(uint8_t* data, int count) {
  for (int i = 0; i < count; ++i) {
    if (!read_byte(&data[i]) || data[i] >= 0x80) return false;
  }
  return true;
}

bool EventReader::skip(uint32_t count) {
  if (count > end_ - at_) return false;
  at_ += count;
  return true;
}

ReadResult EventReader::next(Event* event) {
  while (ended_ == ReadResult::kEvent && at_ < end_) {
    const size_t start = at_;
    const uint8_t status = data_[at_++];
    if (status < 0x80) {
      now_ += status == 0 ? zero_delay_ : status;
      continue;
    }
    const ReadResult read = read_event(status, start, event);
    if (read == ReadResult::kEvent) return read;
    ended_ = read;
  }
  if (ended_ == ReadResult::kEvent) ended_ = cut_short_ ? ReadResult::kBroken : ReadResult::kEnd;
  return ended_;
}

// One event whose status byte has just been read from `start`.
ReadResult EventReader::read_event(uint8_t status, size_t start, Event* event) {
  *event = Event{};
  event->time = now_;
  event->status = status;
  bool ok = false;
  switch (status >> 4) {
    case 0x8:
    case 0xA:
    case 0xB:
    case 0xE:
      event->kind = EventKind::kChannel;
      event->data_size = 2;
      ok = read_data(event->data, 2);
      break;
    case 0xC:
    case 0xD:
      event->kind = EventKind::kChannel;
      event->data_size = 1;
      ok = read_data(event->data, 1);
      break;
    case 0x9:
      event->kind = EventKind::kNote;
      event->data_size = 2;
      ok = read_data(event->data, 2) && read_varlen(&event->duration);
      break;
    default:
      if (status == 0xFF) {
        event->kind = EventKind::kMeta;
        ok = read_byte(&event->meta_type) && read_varlen(&event->payload_size);
      } else if (status == 0xF0 || status == 0xF7) {
        event->kind = EventKind::kSysEx;
        ok = read_varlen(&event->payload_size);
      }
      event->payload = data_ + at_;
      ok = ok && skip(event->payload_size);
      break;
  }
  if (!ok) return ReadResult::kBroken;
  event->bytes = data_ + start;
  event->size = at_ - start;
  if (event->kind == EventKind::kMeta && event->meta_type == kEndOfTrack) return ReadResult::kEnd;
  return ReadResult::kEvent;
}

}  // namespace xmidi

}  // namespace sngcut
