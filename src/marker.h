// The eight bytes that open an XMIDI song, and the search for them in a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The candidates at or after some position in one chunk: bit i of `mask` stands for chunk + i.
struct ChunkCandidates {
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

// Whether a whole marker starts at `at`; a filter's candidate needs this to be a marker.
inline bool is_marker_at(const uint8_t* at) {
  return std::memcmp(at, kMarker, kMarkerSize) == 0;
}

// Finds the candidates in one buffer, a chunk at a time. Keeps the batch of chunks it filtered
// last, so that markers close together cost no new vector scan each.
class MarkerFinder {
 public:
  MarkerFinder(const uint8_t* data, size_t size, const MarkerSearch& search = best_marker_search())
      : data_(data), size_(size), find_candidates_(search.find_candidates) {}

  // The candidates at or after `from` in the first chunk that holds any; a mask of 0 when there
  // are none left. Each still needs is_marker_at().
  ChunkCandidates candidates_from(size_t from) {
    const size_t offset = from - batch_;
    if (offset < kBatchChunks * kChunkSize) {
      size_t k = offset / kChunkSize;
      uint64_t mask = batch_masks_[k] & (~uint64_t{0} << (offset % kChunkSize));
      for (;;) {
        if (mask != 0) return {batch_ + k * kChunkSize, mask};
        if (++k == kBatchChunks) break;
        mask = batch_masks_[k];
      }
      from = batch_ + kBatchChunks * kChunkSize;
    }
    return next_batch(from);
  }

  // The index of the first marker at or after `from`, or the buffer's size if there is none.
  size_t next_marker(size_t from) {
    for (;;) {
      const ChunkCandidates found = candidates_from(from);
      if (found.mask == 0) return size_;
      for (uint64_t mask = found.mask; mask != 0; mask &= mask - 1) {
        const size_t at = found.chunk + static_cast<size_t>(__builtin_ctzll(mask));
        if (is_marker_at(data_ + at)) return at;
      }
      from = found.chunk + kChunkSize;
    }
  }

 private:
  ChunkCandidates next_batch(size_t from);

  const uint8_t* data_;
  size_t size_;
  Candidates (*find_candidates_)(const uint8_t*, size_t, size_t);
  // No batch yet: `from - batch_` is then past the batch for every `from` in the buffer.
  size_t batch_ = size_ + kBatchChunks * kChunkSize;
  uint64_t batch_masks_[kBatchChunks] = {};
};

// The index of the first marker in data[0, size), or `size` if there is none.
inline size_t find_marker(const uint8_t* data, size_t size,
                          const MarkerSearch& search = best_marker_search()) {
  return MarkerFinder(data, size, search).next_marker(0);
}
