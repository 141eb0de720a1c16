// Fills in the fixed XMIDI file header for one song.
#include "songfile/xmi_header.h"

#include <cstring>

namespace sngcut {

namespace {

void put_be32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

// The CAT chunk holds the type "XMID", the song's FORM header, its data and the IFF pad byte
// of an odd length. A song too large for that to fit 32 bits gets the largest length there is.
uint32_t cat_length(uint32_t form_length) {
  const uint64_t length = 4 + 8 + uint64_t{form_length} + (form_length & 1);
  return length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
}

}  // namespace

std::array<uint8_t, kHeaderSize> xmi_header(uint32_t form_length) {
  std::array<uint8_t, kHeaderSize> header{};
  uint8_t* at = header.data();
  std::memcpy(at + 0, "FORM", 4);
  put_be32(at + 4, 14);
  std::memcpy(at + 8, "XDIRINFO", 8);
  put_be32(at + 16, 2);
  at[20] = 1;  // one song, as a little-endian 16-bit count
  at[21] = 0;
  std::memcpy(at + 22, "CAT ", 4);
  put_be32(at + 26, cat_length(form_length));
  std::memcpy(at + 30, "XMID", 4);
  std::memcpy(at + 34, "FORM", 4);
  put_be32(at + 38, form_length);
  return header;
}

}  // namespace sngcut
