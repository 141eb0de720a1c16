// The release times of the chip's data sheet, scaled by how far a voice has to fall.
#include "adlib/opl_release.h"

#include <algorithm>

namespace sngcut {

namespace adlib {

namespace {

// The first operator of each voice of a set; its second is 3 further on.
constexpr uint8_t kOperatorOf[kChannelsPerSet] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
// A release from full level to silence (96 dB) takes this at rate 1: each rate after halves it.
constexpr double kRateOneMilliseconds = 39280;
// A voice at full level plays near -18 dBFS: it is heard until it has fallen about 42 dB, a
// little further where voices sound together.
constexpr double kHeardDecibels = 48;

// The operator's release: its rate with key scaling, from where its total level puts it.
double release_seconds(const OplRegisters& registers, uint16_t set, uint8_t op, uint8_t key_scale) {
  const uint8_t rate = registers[set + 0x80 + op] & 0x0F;
  if (rate == 0) return -1;
  const bool scales_fully = (registers[set + 0x20 + op] & 0x10) != 0;
  const int effective = std::min(60, 4 * rate + (scales_fully ? key_scale : key_scale >> 2));
  const double full_fall = kRateOneMilliseconds * 2 / static_cast<double>(1 << (effective >> 2)) *
                           4 / (4 + (effective & 3)) / 1000;
  const double level = (registers[set + 0x40 + op] & 0x3F) * 0.75;  // dB below full
  return full_fall * std::max(0.0, kHeardDecibels - level) / 96;
}

// The seconds the voice's sounding operators take (or all of its operators); -1 for ever. Their
// key scaling is by the frequency of voice `keyed` (a four-operator pair's first).
double voice_release_seconds(const OplRegisters& registers, uint16_t set, int channel,
                             bool all_operators, int keyed) {
  const uint8_t block_fnumber = registers[set + 0xB0 + keyed];
  // The key scale number: the block, and the F-number's top bit (or the next, with NTS set).
  const bool note_select = (registers[0x08] & 0x40) != 0;
  const uint8_t key_scale = static_cast<uint8_t>(((block_fnumber >> 2) & 7) << 1 |
                                                 ((block_fnumber >> (note_select ? 0 : 1)) & 1));
  const uint8_t first = kOperatorOf[channel];
  // The second operator is always heard; the first too where the two are added (C0 bit 0).
  double seconds = release_seconds(registers, set, first + 3, key_scale);
  if (seconds >= 0 && (all_operators || (registers[set + 0xC0 + channel] & 1) != 0)) {
    const double other = release_seconds(registers, set, first, key_scale);
    seconds = other < 0 ? other : std::max(seconds, other);
  }
  return seconds;
}

}  // namespace

uint64_t release_samples(const OplRegisters& registers, int voice, uint32_t sample_rate) {
  const uint16_t set = set_base(voice);
  const int channel = voice % kChannelsPerSet;
  double seconds = voice_release_seconds(registers, set, channel, false, channel);
  // The first voice of an OPL3's four-operator pair sounds the second's operators as well, which
  // of them heard as its connections say: all of them are counted.
  const bool four_operator = (registers[0x105] & 1) != 0 && channel < 3 &&
                             ((registers[0x104] >> (channel + (set != 0 ? 3 : 0))) & 1) != 0;
  if (four_operator && seconds >= 0) {
    for (const int part : {channel, channel + 3}) {
      const double other = voice_release_seconds(registers, set, part, true, channel);
      seconds = other < 0 ? other : std::max(seconds, other);
      if (seconds < 0) break;
    }
  }
  if (seconds < 0) return UINT64_MAX;
  return static_cast<uint64_t>(seconds * sample_rate + 0.5);
}

}  // namespace adlib

}  // namespace sngcut
