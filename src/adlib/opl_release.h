// How long a voice of the chip goes on sounding after its key-off: its envelopes' release, read
// from the registers as they stand; and where a render of the chip's sound ends it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "adlib/opl_registers.h"

namespace sngcut {

namespace adlib {

// A chip's render goes in blocks of this many frames; after the song's last note it goes on for
// the voices' release until every sample of a block is below kInaudible (about -60 dBFS of
// 16-bit samples, where the SoundFont's render ends too). The command line's chip and the
// page's end alike.
constexpr size_t kChipBlockFrames = 1024;
constexpr int16_t kInaudible = 33;

// The registers of both sets, the second's at 0x100 and up.
using OplRegisters = std::array<uint8_t, 0x200>;

// The voice (0 to 17) whose key-on and block register (0xB0 to 0xB8, on either set) `reg` is;
// -1 for another register.
inline int voice_keyed(uint16_t reg) {
  const int low = reg & 0xFF;
  if (low < kKeyBlockFrequency || low >= kKeyBlockFrequency + kChannelsPerSet) return -1;
  return low - kKeyBlockFrequency + (reg >= 0x100 ? kChannelsPerSet : 0);
}

// The samples at `sample_rate` that voice `voice` (0 to 8, 9 to 17 on the second set) takes
// after its key-off to fall below hearing (-60 dBFS), from full level: its sounding operators'
// release rates, with their key scaling and total levels. UINT64_MAX where a release rate of 0
// holds it for ever.
uint64_t release_samples(const OplRegisters& registers, int voice, uint32_t sample_rate);

}  // namespace adlib

}  // namespace sngcut
