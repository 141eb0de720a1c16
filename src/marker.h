// The eight bytes that open an XMIDI song, and the search for them in a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// "XMIDTIMB": the form type XMID followed by the id of its first chunk, TIMB.
constexpr char kMarker[] = "XMIDTIMB";
constexpr size_t kMarkerSize = 8;

// The index of the first complete marker in data[0, size), or `size` if there is none.
size_t find_marker(const uint8_t* data, size_t size);
