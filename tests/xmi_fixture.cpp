// Writes XMIDI chunks and events byte by byte, independently of the tool's own code.
#include "xmi_fixture.h"

#include <algorithm>
#include <cassert>

namespace sngcut {

namespace fixture {
namespace {

void put_varlen(Bytes& to, uint32_t value) {
  uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (count-- > 1) to.push_back(groups[count] | 0x80);
  to.push_back(groups[0]);
}

size_t varlen_size(uint32_t value) {
  size_t size = 1;
  while (value >>= 7) ++size;
  return size;
}

// XMIDI delays: runs of bytes below 0x80 that add up.
void put_delay(Bytes& to, uint32_t ticks) {
  for (; ticks > 0x7F; ticks -= 0x7F) to.push_back(0x7F);
  if (ticks > 0) to.push_back(static_cast<uint8_t>(ticks));
}

void put_chunk(Bytes& to, const char* id, const Bytes& data) {
  append(to, std::string(id, 4));
  put_be32(to, static_cast<uint32_t>(data.size()));
  append(to, data);
}

void put_text_event(Bytes& to, size_t text_size, std::mt19937& random) {
  to.push_back(0xFF);
  to.push_back(0x01);
  put_varlen(to, static_cast<uint32_t>(text_size));
  for (size_t i = 0; i < text_size; ++i) to.push_back(static_cast<uint8_t>('a' + random() % 26));
}

// Text meta events of exactly `size` bytes in all.
void put_padding_events(Bytes& to, size_t size, std::mt19937& random) {
  while (size > 0) {
    assert(size >= 3);
    bool placed = false;
    for (size_t header = 3; header <= 6 && header <= size && !placed; ++header) {
      const size_t text_size = size - header;
      if (2 + varlen_size(static_cast<uint32_t>(text_size)) == header) {
        put_text_event(to, text_size, random);
        size = 0;
        placed = true;
      }
    }
    if (!placed) {  // at a varlen size boundary: an empty event, then the rest
      put_text_event(to, 0, random);
      size -= 3;
    }
  }
}

void put_controllers(Bytes& to, const SongSpec& recipe, size_t before_note) {
  for (const Controller& controller : recipe.controllers) {
    if (controller.before_note != before_note) continue;
    to.push_back(static_cast<uint8_t>(0xB0 | controller.channel));
    to.push_back(controller.number);
    to.push_back(controller.value);
  }
}

Bytes events(const SongSpec& recipe, bool with_end) {
  Bytes out;
  if (recipe.tempo != 0) {
    append(out, Bytes{0xFF, 0x51, 0x03, static_cast<uint8_t>(recipe.tempo >> 16),
                      static_cast<uint8_t>(recipe.tempo >> 8), static_cast<uint8_t>(recipe.tempo)});
  }
  out.push_back(0xC0);
  out.push_back(recipe.program);
  uint32_t last_end = 0, now = 0;
  for (size_t i = 0; i < recipe.notes.size(); ++i) {
    const Note& note = recipe.notes[i];
    put_delay(out, note.delay);
    now += note.delay;
    put_controllers(out, recipe, i);
    out.push_back(static_cast<uint8_t>(0x90 | note.channel));
    out.push_back(note.key);
    out.push_back(note.velocity);
    put_varlen(out, note.duration);
    last_end = std::max(last_end, now + note.duration);
  }
  put_delay(out, last_end - now);  // let the last notes finish before the end
  put_controllers(out, recipe, recipe.notes.size());
  if (!recipe.text.empty()) {
    out.push_back(0xFF);
    out.push_back(0x01);
    put_varlen(out, static_cast<uint32_t>(recipe.text.size()));
    append(out, recipe.text);
  }
  if (with_end) append(out, Bytes{0xFF, 0x2F, 0x00});
  return out;
}

Bytes timbres(const SongSpec& recipe) {
  return Bytes{1, 0, recipe.program, 0};  // one entry: patch, bank
}

Bytes form(const Bytes& timb, const Bytes& evnt) {
  Bytes data;
  append(data, std::string("XMID"));
  put_chunk(data, "TIMB", timb);
  put_chunk(data, "EVNT", evnt);
  Bytes out;
  put_chunk(out, "FORM", data);
  return out;
}

SongSpec short_spec() {
  SongSpec recipe;
  recipe.notes = {{0, 0, 60, 100, 40}, {40, 0, 67, 100, 40}};
  return recipe;
}
const SongSpec kShortSpec = short_spec();

}  // namespace

void append(Bytes& to, const Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}
void append(Bytes& to, const std::string& text) {
  to.insert(to.end(), text.begin(), text.end());
}

void put_be32(Bytes& to, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) to.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes song(const SongSpec& recipe) {
  Bytes data;
  append(data, std::string("XMID"));
  for (const std::string& id : recipe.chunks) {
    if (id == "TIMB") {
      put_chunk(data, "TIMB", timbres(recipe));
    } else if (id == "EVNT") {
      put_chunk(data, "EVNT", events(recipe, recipe.end_of_track));
    } else if (id == "RBRN") {
      put_chunk(data, "RBRN", Bytes{0, 0});  // no branches
    } else {
      put_chunk(data, id.c_str(), Bytes{});
    }
  }
  Bytes out;
  put_chunk(out, "FORM", data);
  return out;
}

Bytes song_with_events(const Bytes& events) {
  return form(timbres(SongSpec{}), events);
}

uint32_t shortest_song_length() {
  return static_cast<uint32_t>(song(kShortSpec).size() - 8);
}

Bytes song_of_length(uint32_t form_length, uint32_t seed) {
  const uint32_t shortest = shortest_song_length();
  assert(form_length == shortest || form_length >= shortest + 3);
  std::mt19937 random(seed);
  Bytes evnt = events(kShortSpec, false);
  put_padding_events(evnt, form_length - shortest, random);
  append(evnt, Bytes{0xFF, 0x2F, 0x00});
  Bytes out = form(timbres(kShortSpec), evnt);
  assert(out.size() - 8 == form_length);
  return out;
}

Bytes standalone_xmi(const Bytes& song) {
  Bytes catalog;
  append(catalog, std::string("XMID"));
  append(catalog, song);
  if (song.size() % 2 == 1) catalog.push_back(0);
  Bytes info{1, 0};
  Bytes directory;
  append(directory, std::string("XDIR"));
  put_chunk(directory, "INFO", info);
  Bytes out;
  put_chunk(out, "FORM", directory);
  put_chunk(out, "CAT ", catalog);
  return out;
}

Bytes xmid(const std::vector<Chunk>& chunks, bool pad_last) {
  Bytes out;
  append(out, std::string("XMID"));
  for (size_t i = 0; i < chunks.size(); ++i) {
    put_chunk(out, chunks[i].id.c_str(), chunks[i].data);
    if (chunks[i].data.size() % 2 == 1 && (pad_last || i + 1 < chunks.size())) out.push_back(0);
  }
  return out;
}

const Bytes kTimbres{1, 0, 0, 0};

Bytes song_of_events(const Bytes& events) {
  return xmid({{"TIMB", kTimbres}, {"EVNT", events}});
}

Bytes form_data(const Bytes& song) {
  return Bytes(song.begin() + 8, song.end());
}

Bytes bare_marker(uint32_t form_length, const char* first_chunk) {
  Bytes out;
  append(out, std::string("FORM"));
  put_be32(out, form_length);
  append(out, std::string("XMID") + std::string(first_chunk, 4));
  return out;
}

Blob& Blob::filler(size_t size) {
  for (size_t i = 0; i < size; ++i) data_.push_back(static_cast<uint8_t>(random_()));
  return *this;
}

Blob& Blob::bytes(const Bytes& bytes) {
  append(data_, bytes);
  return *this;
}

Blob& Blob::text(const std::string& text) {
  append(data_, text);
  return *this;
}

Blob& Blob::song(const Bytes& song) {
  markers_.push_back(static_cast<int64_t>(data_.size()) + 8);
  append(data_, song);
  return *this;
}

Bytes sample_source() {
  SongSpec fanfare;
  fanfare.notes = {
      {0, 0, 60, 110, 30}, {30, 0, 64, 110, 30}, {30, 0, 67, 110, 30}, {30, 0, 72, 120, 90}};
  SongSpec drums;
  drums.tempo = 400000;
  drums.program = 0;
  drums.notes = {
      {0, 9, 36, 100, 15}, {30, 9, 38, 100, 15}, {30, 9, 36, 100, 15}, {30, 9, 38, 100, 15}};
  SongSpec theme;
  theme.program = 48;
  theme.text = "main theme";
  for (int i = 0; i < 16; ++i) {
    theme.notes.push_back({i == 0 ? 0u : 60u, 1, static_cast<uint8_t>(55 + (i * 5) % 12), 90, 55});
  }
  Blob blob(2026);
  blob.text("GAMEDATA v1.2").filler(700).song(song(fanfare)).filler(1200);
  blob.text("SOUND.CFG").filler(300).song(song(theme)).song(song_of_length(501, 3));
  blob.filler(900).song(song(drums)).filler(400);
  return blob.data();
}

}  // namespace fixture

}  // namespace sngcut
