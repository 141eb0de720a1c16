// The bytes that make one embedded song a stand-alone .xmi file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sngcut {

constexpr size_t kHeaderSize = 42;

// The 42 bytes in front of a song's FORM data: a FORM XDIR chunk announcing one song, a CAT
// XMID chunk holding it, and the song's own 8-byte FORM header.
std::array<uint8_t, kHeaderSize> xmi_header(uint32_t form_length);

// IFF pads a chunk of odd length with a zero byte, which a whole song's file ends with.
inline bool needs_pad(uint32_t form_length) {
  return form_length % 2 == 1;
}

}  // namespace sngcut
