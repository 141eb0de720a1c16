// The vector filter that finds the marker's candidates: "X" at a position and "B" seven bytes
// on. Random data passes it at one position in 65536, and runs of "X" or of repeated "XMIDTIM"
// never do, so the bytes between are compared only where a marker is likely.
#include "marker.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SNGCUT_X86_VECTORS 1
#include <immintrin.h>
#endif

namespace {

constexpr uint8_t kFirst = 'X';
constexpr uint8_t kLast = 'B';
constexpr size_t kLastOffset = kMarkerSize - 1;
constexpr Candidates kNone{0, {}};

// Positions [chunk, chunk + 64) one byte at a time, up to the last where a marker fits.
uint64_t chunk_bytewise(const uint8_t* data, size_t chunk, size_t size) {
  uint64_t mask = 0;
  for (size_t i = 0; i < kChunkSize && chunk + i + kMarkerSize <= size; ++i) {
    if (data[chunk + i] == kFirst && data[chunk + i + kLastOffset] == kLast) {
      mask |= uint64_t{1} << i;
    }
  }
  return mask;
}

// The batch from `chunk`, whose candidates are `first`: the rest of its chunks by `chunk_mask`
// where a vector fits, byte by byte near the end.
Candidates batch_from(const uint8_t* data, size_t chunk, uint64_t first, size_t size,
                      uint64_t (*chunk_mask)(const uint8_t*)) {
  Candidates batch{chunk, {first}};
  for (size_t k = 1; k < kBatchChunks; ++k) {
    const size_t at = chunk + k * kChunkSize;
    batch.masks[k] = at + kChunkSize + kLastOffset <= size ? chunk_mask(data + at)
                                                           : chunk_bytewise(data, at, size);
  }
  return batch;
}

uint64_t chunk_portable(const uint8_t* at) {
  return chunk_bytewise(at, 0, kChunkSize + kLastOffset);
}

// memchr finds each "X"; one with a "B" after it starts the batch.
Candidates find_portable(const uint8_t* data, size_t from, size_t size) {
  while (from + kMarkerSize <= size) {
    const void* hit = std::memchr(data + from, kFirst, size - kLastOffset - from);
    if (hit == nullptr) break;
    from = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
    if (data[from + kLastOffset] == kLast) {
      return batch_from(data, from, chunk_bytewise(data, from, size), size, chunk_portable);
    }
    ++from;
  }
  return kNone;
}

// The chunks too close to the end for a vector to load.
Candidates find_in_tail(const uint8_t* data, size_t from, size_t size) {
  for (; from + kMarkerSize <= size; from += kChunkSize) {
    const uint64_t mask = chunk_bytewise(data, from, size);
    if (mask != 0) return batch_from(data, from, mask, size, chunk_portable);
  }
  return kNone;
}

#ifdef SNGCUT_X86_VECTORS

uint64_t chunk_sse2(const uint8_t* at) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(kFirst));
  const __m128i last = _mm_set1_epi8(static_cast<char>(kLast));
  uint64_t mask = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * lane));
    const __m128i tail =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * lane + kLastOffset));
    const int hits =
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, last)));
    mask |= uint64_t{static_cast<uint16_t>(hits)} << (16 * lane);
  }
  return mask;
}

Candidates find_sse2(const uint8_t* data, size_t from, size_t size) {
  for (; from + kChunkSize + kLastOffset <= size; from += kChunkSize) {
    const uint64_t mask = chunk_sse2(data + from);
    if (mask != 0) return batch_from(data, from, mask, size, chunk_sse2);
  }
  return find_in_tail(data, from, size);
}

__attribute__((target("avx2"))) __m256i candidates_avx2(const uint8_t* at) {
  const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kLastOffset));
  return _mm256_and_si256(_mm256_cmpeq_epi8(head, _mm256_set1_epi8(static_cast<char>(kFirst))),
                          _mm256_cmpeq_epi8(tail, _mm256_set1_epi8(static_cast<char>(kLast))));
}

__attribute__((target("avx2"))) uint64_t mask_avx2(__m256i low, __m256i high) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

__attribute__((target("avx2"))) uint64_t chunk_avx2(const uint8_t* at) {
  return mask_avx2(candidates_avx2(at), candidates_avx2(at + 32));
}

// Two chunks a loop, tested together so that the common case costs one branch.
__attribute__((target("avx2"))) Candidates find_avx2(const uint8_t* data, size_t from,
                                                     size_t size) {
  for (; from + 2 * kChunkSize + kLastOffset <= size; from += 2 * kChunkSize) {
    const __m256i a = candidates_avx2(data + from);
    const __m256i b = candidates_avx2(data + from + 32);
    const __m256i c = candidates_avx2(data + from + 64);
    const __m256i d = candidates_avx2(data + from + 96);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (_mm256_testz_si256(any, any)) continue;
    const uint64_t low = mask_avx2(a, b);
    if (low != 0) return batch_from(data, from, low, size, chunk_avx2);
    return batch_from(data, from + kChunkSize, mask_avx2(c, d), size, chunk_avx2);
  }
  return find_sse2(data, from, size);
}

#endif  // SNGCUT_X86_VECTORS

}  // namespace

std::vector<MarkerSearch> available_marker_searches() {
  std::vector<MarkerSearch> searches{{"portable", find_portable}};
#ifdef SNGCUT_X86_VECTORS
  searches.push_back({"sse2", find_sse2});
  if (__builtin_cpu_supports("avx2")) searches.push_back({"avx2", find_avx2});
#endif
  return searches;
}

const MarkerSearch& best_marker_search() {
  static const MarkerSearch best = available_marker_searches().back();
  return best;
}

ChunkCandidates MarkerFinder::next_batch(size_t from) {
  const Candidates found = find_candidates_(data_, from, size_);
  if (found.masks[0] == 0) {
    batch_ = size_ + kBatchChunks * kChunkSize;
    return {0, 0};
  }
  batch_ = found.first_chunk;
  std::copy(found.masks, found.masks + kBatchChunks, batch_masks_);
  return {batch_, found.masks[0]};
}
