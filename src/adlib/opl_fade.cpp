// The fade's steps in time, and the levels they rewrite.
#include "adlib/opl_fade.h"

#include <algorithm>
#include <cmath>

namespace sngcut {

namespace adlib {

namespace {

constexpr int kMostSteps = 63;  // a total level of 63 is the most the chip attenuates
// The voice of each operator of a set, by its offset (0x00 to 0x15); -1 where none is.
constexpr int8_t kVoiceOf[22] = {0, 1, 2, 0,  1,  2, -1, -1, 3, 4, 5,
                                 3, 4, 5, -1, -1, 6, 7,  8,  6, 7, 8};

}  // namespace

FadeSink::FadeSink(RegisterSink& out, Chip chip, uint64_t from_tick, uint64_t ticks)
    : out_(out),
      sets_end_(chip == Chip::kOpl3 ? 0x200 : 0x100),
      from_(from_tick),
      ticks_(std::max<uint64_t>(ticks, 1)),
      next_step_tick_(tick_of_step(1)) {}

uint64_t FadeSink::tick_of_step(int step) const {
  // The gain of the fade's line where it is 0.75 dB times `step` down.
  const double gain = std::pow(10.0, -0.75 * step / 20);
  return from_ + static_cast<uint64_t>(std::ceil(static_cast<double>(ticks_) * (1 - gain)));
}

bool FadeSink::heard(uint16_t reg) const {
  const uint16_t set = reg & 0x100;
  const int offset = (reg & 0xFF) - 0x40;
  if (offset < 0 || offset >= 22 || kVoiceOf[offset] < 0) return false;
  // The second operator of a voice is heard; its first where the two are added.
  return offset % 8 >= 3 || (registers_[set + 0xC0 + kVoiceOf[offset]] & 1) != 0;
}

uint8_t FadeSink::faded(uint16_t reg) const {
  const uint8_t value = registers_[reg];
  return static_cast<uint8_t>((value & 0xC0) | std::min(kMostSteps, (value & 0x3F) + step_));
}

void FadeSink::rewrite_levels(uint64_t tick) {
  for (uint16_t set = 0; set < sets_end_; set += 0x100) {
    for (uint16_t reg = set + 0x40; reg < set + 0x56; ++reg) {
      if (heard(reg)) out_.write(tick, reg, faded(reg));
    }
  }
}

void FadeSink::advance(uint64_t tick) {
  while (next_step_tick_ <= tick) {
    const uint64_t at = next_step_tick_;
    while (step_ < kMostSteps && tick_of_step(step_ + 1) <= at) ++step_;
    next_step_tick_ = step_ < kMostSteps ? tick_of_step(step_ + 1) : UINT64_MAX;
    rewrite_levels(at);
  }
}

void FadeSink::write(uint64_t tick, uint16_t reg, uint8_t value) {
  advance(tick);
  registers_[reg] = value;
  if (step_ > 0 && heard(reg)) {
    out_.write(tick, reg, faded(reg));
    return;
  }
  out_.write(tick, reg, value);
  // A voice's connection says whether its first operator is heard.
  const int voice = (reg & 0xFF) - 0xC0;
  if (step_ > 0 && voice >= 0 && voice < kChannelsPerSet) {
    const uint16_t first = (reg & 0x100) + 0x40 + (voice / 3) * 8 + voice % 3;
    out_.write(tick, first, heard(first) ? faded(first) : registers_[first]);
  }
}

}  // namespace adlib

}  // namespace sngcut
