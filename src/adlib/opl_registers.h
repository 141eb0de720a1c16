// Where a voice's registers are on the chip: OPL2's nine two-operator channels, and OPL3's
// eighteen (the second nine at 0x100), six pairs of which can join as four-operator ones.
#pragma once

#include <cstdint>

namespace sngcut {

namespace adlib {

// A register set's two-operator channels: an OPL2 has one set, an OPL3 two. The driver plays a
// voice on each channel.
constexpr int kChannelsPerSet = 9;
constexpr int kOpl2Voices = kChannelsPerSet;
constexpr int kOpl3Voices = 2 * kChannelsPerSet;

// The registers of each operator are at these bases plus the operator's offset.
constexpr uint16_t kCharacteristic = 0x20;  // tremolo, vibrato, sustain, key scaling, multiple
constexpr uint16_t kLevel = 0x40;           // key scale level, total level
constexpr uint16_t kAttackDecay = 0x60;
constexpr uint16_t kSustainRelease = 0x80;
constexpr uint16_t kWave = 0xE0;
// The registers of each channel, at these bases plus the channel's number (0 to 8).
constexpr uint16_t kFrequencyLow = 0xA0;
constexpr uint16_t kKeyBlockFrequency = 0xB0;  // key on (0x20), block, frequency's top 2 bits
constexpr uint16_t kFeedbackConnection = 0xC0;
// OPL3 alone: which pairs are four-operator channels, and the OPL3 mode itself.
constexpr uint16_t kFourOperatorSelect = 0x104;
constexpr uint16_t kOpl3Mode = 0x105;

constexpr uint8_t kKeyOn = 0x20;
constexpr uint8_t kVibrato = 0x40;

// The modulator's and the carrier's offsets of each channel of a register set.
constexpr uint8_t kOperatorOffsets[kChannelsPerSet][2] = {{0x00, 0x03}, {0x01, 0x04}, {0x02, 0x05},
                                                          {0x08, 0x0B}, {0x09, 0x0C}, {0x0A, 0x0D},
                                                          {0x10, 0x13}, {0x11, 0x14}, {0x12, 0x15}};

// Voice v (0 to 17) is channel v % 9 of register set v / 9.
inline uint16_t set_base(int voice) {
  return voice >= kChannelsPerSet ? 0x100 : 0;
}
inline uint16_t channel_register(uint16_t base, int voice) {
  return static_cast<uint16_t>(set_base(voice) + base + voice % kChannelsPerSet);
}
// `which`: 0 the modulator, 1 the carrier.
inline uint16_t operator_register(uint16_t base, int voice, int which) {
  return static_cast<uint16_t>(set_base(voice) + base +
                               kOperatorOffsets[voice % kChannelsPerSet][which]);
}

// The four-operator pairs: voice first[i] joins voice first[i] + 3, as bit i of 0x104 says.
constexpr int kFourOperatorPairs = 6;
constexpr int kPairFirst[kFourOperatorPairs] = {
    0, 1, 2, kChannelsPerSet, kChannelsPerSet + 1, kChannelsPerSet + 2};

// The pair voice `voice` belongs to (as its first or second half), or -1.
inline int pair_of(int voice) {
  for (int i = 0; i < kFourOperatorPairs; ++i) {
    if (voice == kPairFirst[i] || voice == kPairFirst[i] + 3) return i;
  }
  return -1;
}

}  // namespace adlib

}  // namespace sngcut
