// Builds real XMIDI songs for the tests: songs of an exact length, stand-alone .xmi files, and
// binary blobs with songs hidden among other bytes.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sngcut {

namespace fixture {

using Bytes = std::vector<uint8_t>;

struct Note {
  uint32_t delay;  // ticks (1/120 s) since the previous event
  uint8_t channel;
  uint8_t key;
  uint8_t velocity;
  uint32_t duration;  // ticks
};

// A controller change (Bn number value) at the time of a note, just before it.
struct Controller {
  size_t before_note;  // the index of that note; notes.size(): at the end, after the last delay
  uint8_t channel;
  uint8_t number;
  uint8_t value;
};

struct SongSpec {
  uint32_t tempo = 500000;  // microseconds a quarter note, as a tempo meta event; 0: none
  uint8_t program = 0;      // program change on channel 0 at the start
  std::vector<Note> notes = {{0, 0, 60, 100, 60}, {60, 0, 64, 100, 60}, {60, 9, 36, 90, 30}};
  std::string text;  // a text meta event before the end, when not empty
  std::vector<Controller> controllers = {};
  bool end_of_track = true;  // whether FF 2F ends the events, or only the chunk's end does
  // The FORM XMID's chunks in order: TIMB (the timbre list), EVNT (the events), RBRN (an empty
  // branch list); any other id gets an empty chunk.
  std::vector<std::string> chunks = {"TIMB", "EVNT"};
};

// A FORM XMID chunk: "FORM", its big-endian length, "XMID" and the recipe's chunks (a TIMB and
// an EVNT chunk unless it says otherwise). Its FORM length is size() - 8; no IFF pad byte
// follows an odd one.
Bytes song(const SongSpec& recipe);

// A FORM XMID chunk like song()'s whose EVNT chunk holds exactly `events`: for songs a recipe
// doesn't describe. Nothing is added, not even End of Track.
Bytes song_with_events(const Bytes& events);

// Form data written chunk by chunk, for what the recipes never do.
struct Chunk {
  std::string id;
  Bytes data;
};
// "XMID" and the chunks, each odd one padded but the last unless `pad_last`.
Bytes xmid(const std::vector<Chunk>& chunks, bool pad_last = false);
// A TIMB chunk of one entry.
extern const Bytes kTimbres;
// Form data of a TIMB chunk and an EVNT chunk of hand-written events.
Bytes song_of_events(const Bytes& events);

// What follows the FORM chunk's 8-byte header: its data, which the MIDI conversion takes.
Bytes form_data(const Bytes& song);

// A song whose FORM length is exactly `form_length`, padded with text meta events; at least
// shortest_song_length(), and not one or two bytes more than it.
Bytes song_of_length(uint32_t form_length, uint32_t seed = 1);
uint32_t shortest_song_length();

// The song as a stand-alone .xmi file: FORM XDIR with an INFO chunk counting one song, then a
// CAT XMID chunk holding the song and its IFF pad byte.
Bytes standalone_xmi(const Bytes& song);

// "FORM", the given length and the marker ("XMID" and a first chunk's id), with no song
// behind it.
Bytes bare_marker(uint32_t form_length, const char* first_chunk = "TIMB");

void append(Bytes& to, const Bytes& bytes);
void append(Bytes& to, const std::string& text);
void put_be32(Bytes& to, uint32_t value);

// A source being put together, remembering where each hidden song's marker lies.
class Blob {
 public:
  explicit Blob(uint32_t seed = 7) : random_(seed) {}

  Blob& filler(size_t size);  // random bytes
  Blob& bytes(const Bytes& bytes);
  Blob& text(const std::string& text);
  Blob& song(const Bytes& song);  // a FORM chunk from song() or song_of_length()

  const Bytes& data() const { return data_; }
  const std::vector<int64_t>& markers() const { return markers_; }

 private:
  std::mt19937 random_;
  Bytes data_;
  std::vector<int64_t> markers_;
};

// The bundled sample: a fake game data file with four songs among other bytes.
Bytes sample_source();

}  // namespace fixture

}  // namespace sngcut
