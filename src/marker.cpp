// Finds the marker with a filter on its first and last byte, then confirms the bytes between.
#include "marker.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint8_t kFirst = 'X';
constexpr uint8_t kLast = 'B';

bool is_marker_at(const uint8_t* candidate) {
  return std::memcmp(candidate, kMarker, kMarkerSize) == 0;
}

// Positions [from, size - 7) one candidate "X" at a time.
size_t find_marker_scalar(const uint8_t* data, size_t from, size_t size) {
  const size_t last_start = size - kMarkerSize;  // callers guarantee size >= kMarkerSize
  while (from <= last_start) {
    const void* hit = std::memchr(data + from, kFirst, last_start - from + 1);
    if (hit == nullptr) break;
    size_t at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
    if (data[at + kMarkerSize - 1] == kLast && is_marker_at(data + at)) return at;
    from = at + 1;
  }
  return size;
}

}  // namespace

size_t find_marker(const uint8_t* data, size_t size) {
  if (size < kMarkerSize) return size;
  size_t from = 0;
#if defined(__SSE2__)
  // Sixteen start positions at a time: a position survives when it holds "X" and the byte
  // seven further on holds "B", which random data passes once in 65536 positions.
  const __m128i first = _mm_set1_epi8(static_cast<char>(kFirst));
  const __m128i last = _mm_set1_epi8(static_cast<char>(kLast));
  constexpr size_t kLanes = 16;
  for (; from + kLanes + kMarkerSize - 1 <= size; from += kLanes) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const __m128i tail =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + kMarkerSize - 1));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, last))));
    while (mask != 0) {
      size_t at = from + static_cast<size_t>(__builtin_ctz(mask));
      if (is_marker_at(data + at)) return at;
      mask &= mask - 1;
    }
  }
#endif
  return find_marker_scalar(data, from, size);
}
