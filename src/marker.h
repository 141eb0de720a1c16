// The eight bytes that open an XMIDI song, and the search for them in a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// "XMIDTIMB": the form type XMID followed by the id of its first chunk, TIMB.
constexpr char kMarker[] = "XMIDTIMB";
constexpr size_t kMarkerSize = 8;

// Positions that may start a marker, a chunk of 64 at a time: bit i of `masks[k]` stands for
// data[first_chunk + 64 * k + i]. The first mask is never 0 but when there are none left.
constexpr size_t kChunkSize = 64;
constexpr size_t kBatchChunks = 4;
struct Candidates {
  size_t first_chunk;
  uint64_t masks[kBatchChunks];
};

// The markers at or after some position in one chunk: bit i of `mask` is a marker at chunk + i.
struct ChunkMarkers {
  size_t chunk;
  uint64_t mask;
};

// One way of finding candidates, for the tests and benchmarks to run each one the CPU can.
struct MarkerSearch {
  const char* name;
  // Candidates, with "X" at a position and "B" seven bytes on, of the chunks from the first at
  // or after `from` that holds any; only positions where a whole marker fits count.
  Candidates (*find_candidates)(const uint8_t* data, size_t from, size_t size);
};
std::vector<MarkerSearch> available_marker_searches();
// The widest the CPU runs.
const MarkerSearch& best_marker_search();

// Finds the markers in one buffer, a chunk at a time. Keeps the chunks it confirmed last, so
// that markers close together cost no new vector scan each.
class MarkerFinder {
 public:
  MarkerFinder(const uint8_t* data, size_t size, const MarkerSearch& search = best_marker_search())
      : data_(data), size_(size), find_candidates_(search.find_candidates) {}

  // The markers at or after `from` in the first chunk that holds any; a mask of 0 when there
  // are none left.
  ChunkMarkers markers_from(size_t from) {
    const size_t offset = from - batch_;
    if (offset < kBatchChunks * kChunkSize) {
      size_t k = offset / kChunkSize;
      uint64_t mask = markers_[k] & (~uint64_t{0} << (offset % kChunkSize));
      for (;;) {
        if (mask != 0) return {batch_ + k * kChunkSize, mask};
        if (++k == kBatchChunks) break;
        mask = markers_[k];
      }
      from = batch_ + kBatchChunks * kChunkSize;
    }
    return next_batch(from);
  }

 private:
  ChunkMarkers next_batch(size_t from);

  const uint8_t* data_;
  size_t size_;
  Candidates (*find_candidates_)(const uint8_t*, size_t, size_t);
  // No batch yet: `from - batch_` is then past the batch for every `from` in the buffer.
  size_t batch_ = size_ + kBatchChunks * kChunkSize;
  uint64_t markers_[kBatchChunks] = {};
};

// The index of the first marker in data[0, size), or `size` if there is none.
inline size_t find_marker(const uint8_t* data, size_t size,
                          const MarkerSearch& search = best_marker_search()) {
  const ChunkMarkers found = MarkerFinder(data, size, search).markers_from(0);
  return found.mask == 0 ? size : found.chunk + static_cast<size_t>(__builtin_ctzll(found.mask));
}
