// Delta times, running status and the tempo events that bridge long silences, written in blocks.
#include "midi/smf_track.h"

namespace sngcut {

namespace {

// Large enough that passing a block on costs little, small enough to keep whatever the track.
constexpr size_t kBlockSize = size_t{64} << 10;

// Writes `value` as a variable-length number into `bytes`; returns how many it takes. SMF
// readers take at most four (kMaxVarlen), which the callers keep to; room for the five that any
// 32-bit value needs keeps this safe whatever it is given.
size_t varlen_bytes(uint32_t value, uint8_t (&bytes)[5]) {
  uint8_t groups[5];
  size_t count = 0;
  do {
    groups[count++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(groups[count - 1 - i] | (i + 1 < count ? 0x80 : 0));
  }
  return count;
}

}  // namespace

void put_varlen(std::vector<uint8_t>& to, uint32_t value) {
  uint8_t bytes[5];
  to.insert(to.end(), bytes, bytes + varlen_bytes(value, bytes));
}

SmfTrack::SmfTrack(ByteSink& out, uint32_t tempo) : out_(out), tempo_(tempo) {
  buffer_.reserve(kBlockSize);
}

bool SmfTrack::put(const uint8_t* bytes, size_t count) {
  buffer_.insert(buffer_.end(), bytes, bytes + count);
  size_ += count;
  return buffer_.size() < kBlockSize || flush();
}

bool SmfTrack::flush() {
  failed_ = failed_ || !out_.take(buffer_.data(), buffer_.size());
  buffer_.clear();
  return !failed_;
}

bool SmfTrack::put_delta(uint64_t at) {
  for (; at - time_ > kMaxVarlen; time_ += kMaxVarlen) {
    // kMaxVarlen ticks as a delta time, then the tempo event.
    uint8_t filler[10] = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x51, 0x03};
    for (int i = 0; i < 3; ++i) filler[7 + i] = static_cast<uint8_t>(tempo_ >> (16 - 8 * i));
    if (!put(filler, sizeof filler)) return false;
    running_ = 0;
  }
  uint8_t delta[5];
  const size_t count = varlen_bytes(static_cast<uint32_t>(at - time_), delta);
  time_ = at;
  return put(delta, count);
}

bool SmfTrack::put_channel(uint64_t at, uint8_t status, const uint8_t* data, int count) {
  if (!put_delta(at)) return false;
  if (status != running_ && !put(&status, 1)) return false;
  running_ = status;
  return put(data, static_cast<size_t>(count));
}

// Either cancels running status, so the next channel message writes its status again.
bool SmfTrack::put_other(uint64_t at, const uint8_t* event, size_t size) {
  running_ = 0;
  return put_delta(at) && put(event, size);
}

}  // namespace sngcut
