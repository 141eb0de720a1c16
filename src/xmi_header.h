// The bytes that make one embedded song a stand-alone .xmi file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kHeaderSize = 40;

// The 40 bytes in front of a song's copied bytes: a FORM XDIR chunk announcing one song, a CAT
// XMID chunk holding it, and the first half of the song's FORM chunk header (its id and the
// high half of its length; the low half is the first thing copied from the source).
std::array<uint8_t, kHeaderSize> xmi_header(uint32_t form_length);
