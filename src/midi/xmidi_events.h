// Reads an XMIDI song: the chunks of its FORM XMID, and the events of its EVNT chunk one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sngcut {

namespace xmidi {

// XMIDI's clock: 120 ticks a second. The Standard MIDI Files made of its songs keep its ticks
// (their tempo and division set so), and the AdLib driver's timer runs near it (kDriverHertz).
constexpr uint32_t kTicksPerSecond = 120;

// One IFF chunk of a FORM XMID: its id, and where its data lies in the form data.
struct Chunk {
  char id[4];
  size_t data_at;   // the offset of its data in the form data
  uint32_t length;  // of its data, as its header says
  size_t held;      // how much of its data the form data holds: less than `length` if cut short

  bool is(const char* four) const;
};

struct FormChunks {
  // In order, each whose 8-byte header lies within the form data. Only the last can be cut short
  // (`held` below `length`), and only the last may lack the pad byte after odd-length data.
  std::vector<Chunk> chunks;

  const Chunk* first(const char* id) const;  // the first chunk with that id, or null
};

// The chunks after "XMID" in the data of a FORM chunk (the bytes after "FORM" and its length),
// of which `size` bytes are there; none where the form type is another. Reads nothing outside
// the bytes.
FormChunks read_form_chunks(const uint8_t* form_data, size_t size);

enum class EventKind : uint8_t {
  kChannel,  // 8n, An, Bn, Cn, Dn or En with its data bytes
  kNote,     // 9n key velocity and the note's duration: XMIDI writes no Note Offs
  kMeta,     // FF type length data
  kSysEx,    // F0 or F7, length, data
};

struct Event {
  EventKind kind;
  uint64_t time;    // XMIDI ticks (1/120 s) since the start: the delays before it, summed
  uint8_t status;   // the status byte
  uint8_t data[2];  // a channel message's data bytes (a note's key and velocity)
  uint8_t data_size;
  uint32_t duration;       // a note's, in ticks
  uint8_t meta_type;       // a meta event's type
  const uint8_t* payload;  // a meta or SysEx event's data
  uint32_t payload_size;
  // The whole event as the chunk holds it, from its status byte; a meta or SysEx event is the
  // same bytes in a Standard MIDI File.
  const uint8_t* bytes;
  size_t size;

  uint8_t channel() const { return status & 0x0F; }  // 0 to 15, of a channel message or note
};

// Meta event types and controllers that readers of the events act on.
constexpr uint8_t kEndOfTrack = 0x2F;
constexpr uint8_t kSetTempo = 0x51;
// FOR opens a loop, its value the times it plays (0: forever); NEXT closes it.
constexpr uint8_t kForController = 116;
constexpr uint8_t kNextController = 117;

// The microseconds a quarter note that a tempo event (FF 51 03 tt tt tt) sets; std::nullopt for
// any other event, a tempo event of another length among them.
std::optional<uint32_t> tempo_of(const Event& event);

enum class ReadResult {
  kEvent,   // the next event
  kEnd,     // the sequence ends: at End of Track (which is not handed out) or the chunk's end
  kBroken,  // the bytes break off inside an event or short of the chunk's end, or hold a status
            // XMIDI has not
};

// The events of one EVNT chunk's data, in order. XMIDI has no running status: every event
// begins with its status byte, after a delay (a run of bytes below 0x80 that add up). A plain
// value: a copy goes on reading from where it was taken.
class EventReader {
 public:
  // `cut_short`: the chunk goes on past these `size` bytes (its song was cut short), so running
  // out of them is a break rather than the end of the sequence.
  EventReader(const uint8_t* events, size_t size, bool cut_short = false)
      : data_(events), end_(size), cut_short_(cut_short) {}

  // Reads the next event; after kEnd or kBroken, every further call returns the same.
  ReadResult next(Event* event);

  // What a delay byte of 0 counts, in ticks: nothing in a Standard MIDI File, one tick to the
  // AdLib's driver, which waits a tick for every delay it meets.
  EventReader& count_zero_delay_as(uint8_t ticks) {
    zero_delay_ = ticks;
    return *this;
  }

  // The ticks so far: the time of the last event read, or where the sequence ended or broke.
  uint64_t now() const { return now_; }
  // The bytes read so far, of `size()`.
  size_t position() const { return at_; }
  size_t size() const { return end_; }

 private:
  bool read_byte(uint8_t* value);
  bool read_varlen(uint32_t* value);
  bool read_data(uint8_t* data, int count);
  bool skip(uint32_t count);
  ReadResult read_event(uint8_t status, size_t start, Event* event);

  const uint8_t* data_;
  size_t end_;
  bool cut_short_;
  size_t at_ = 0;
  uint64_t now_ = 0;
  uint8_t zero_delay_ = 0;
  ReadResult ended_ = ReadResult::kEvent;  // kEvent until the sequence ends or breaks
};

// The events of an EVNT chunk, as far as the form data holds them.
EventReader events_of(const Chunk& evnt, const uint8_t* form_data);

// Whether a song plays, from the first read of its events: as far as its events go, unless
// not one of them can be read. The MIDI conversion and the song details share this rule.
inline bool plays(ReadResult first_read) {
  return first_read != ReadResult::kBroken;
}

}  // namespace xmidi

}  // namespace sngcut
