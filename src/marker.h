// The eight bytes that open an XMIDI song, and the search for them in a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// "XMIDTIMB": the form type XMID followed by the id of its first chunk, TIMB.
constexpr char kMarker[] = "XMIDTIMB";
constexpr size_t kMarkerSize = 8;

// Positions that may start a marker: bit i of `mask` stands for data[chunk + i]. A mask of 0
// means there are none left.
struct Candidates {
  size_t chunk;
  uint64_t mask;
};
constexpr size_t kChunkSize = 64;

// One way of finding candidates, for the tests and benchmarks to run each one the CPU can.
struct MarkerSearch {
  const char* name;
  // The first chunk at or after `from` holding a position with "X" there and "B" seven bytes
  // on, among the positions where a whole marker fits.
  Candidates (*find_candidates)(const uint8_t* data, size_t from, size_t size);
};
std::vector<MarkerSearch> available_marker_searches();
// The widest the CPU runs.
const MarkerSearch& best_marker_search();

// Finds the markers in one buffer, a chunk at a time. Remembers the chunk it looked at last, so
// that markers close together cost no new vector scan each.
class MarkerFinder {
 public:
  MarkerFinder(const uint8_t* data, size_t size, const MarkerSearch& search = best_marker_search())
      : data_(data), size_(size), find_candidates_(search.find_candidates) {}

  // The markers at or after `from` in the first chunk that holds any: bit i of the mask is a
  // marker at chunk + i. A mask of 0 when there are none left.
  Candidates markers_from(size_t from) {
    if (from - chunk_ < kChunkSize) {
      const uint64_t mask = markers_ & (~uint64_t{0} << (from - chunk_));
      if (mask != 0) return {chunk_, mask};
      from = chunk_ + kChunkSize;
    }
    return next_chunk(from);
  }

 private:
  Candidates next_chunk(size_t from);

  const uint8_t* data_;
  size_t size_;
  Candidates (*find_candidates_)(const uint8_t*, size_t, size_t);
  // No chunk yet: `from - chunk_` is then at least kChunkSize for every `from` in the buffer.
  size_t chunk_ = size_ + kChunkSize;
  uint64_t markers_ = 0;
};

// The index of the first marker in data[0, size), or `size` if there is none.
inline size_t find_marker(const uint8_t* data, size_t size,
                          const MarkerSearch& search = best_marker_search()) {
  const Candidates found = MarkerFinder(data, size, search).markers_from(0);
  return found.mask == 0 ? size : found.chunk + static_cast<size_t>(__builtin_ctzll(found.mask));
}
