// Writes one Standard MIDI File track event by event: delta times, running status, a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "find/byte_sink.h"

namespace sngcut {

// MIDI variable-length numbers hold at most 28 bits in four bytes.
constexpr uint32_t kMaxVarlen = 0x0FFFFFFF;

// Appends `value` as a MIDI variable-length number: seven bits a byte, the most significant
// first, the high bit set on all but the last.
void put_varlen(std::vector<uint8_t>& to, uint32_t value);

// A track's events, each at a time in SMF ticks no earlier than the one before, passed on to a
// sink in blocks. A silence longer than a delta time holds gets a tempo event restating
// `tempo` every kMaxVarlen ticks: it changes nothing a player hears.
class SmfTrack {
 public:
  SmfTrack(ByteSink& out, uint32_t tempo);

  // Each false once the sink has refused bytes.
  bool put_channel(uint64_t at, uint8_t status, const uint8_t* data, int count);
  // A meta or SysEx event, whose bytes are the same in XMIDI and SMF.
  bool put_other(uint64_t at, const uint8_t* event, size_t size);
  // Passes on what the buffer holds.
  bool flush();

  uint64_t size() const { return size_; }  // the bytes of the events so far

 private:
  bool put_delta(uint64_t at);
  bool put(const uint8_t* bytes, size_t count);

  ByteSink& out_;
  uint32_t tempo_;
  std::vector<uint8_t> buffer_;
  uint64_t size_ = 0;
  uint64_t time_ = 0;    // of the last event written
  uint8_t running_ = 0;  // the status the next channel message may leave out; 0 for none
  bool failed_ = false;
};

}  // namespace sngcut
