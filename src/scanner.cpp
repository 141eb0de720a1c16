// The search passes over the source, and the copy of a song's bytes.
#include "scanner.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "marker.h"

namespace {

// Bytes in front of a marker that hold its length.
constexpr int64_t kLengthSize = 4;
// A refill keeps at most a length field and a marker cut short by the block's end.
constexpr size_t kMaxKept = kLengthSize + kMarkerSize - 1;
constexpr uintptr_t kPageSize = 4096;

uint32_t read_be32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

}  // namespace

SongScanner::SongScanner(Disk& disk, FileHandle source, int64_t minimum_length, size_t block_size)
    : disk_(disk),
      source_(source),
      minimum_length_(minimum_length),
      block_size_(block_size),
      storage_(new uint8_t[kMaxKept + kPageSize + block_size]),
      finder_(nullptr, 0) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(storage_.get()) + kMaxKept;
  block_ = storage_.get() + kMaxKept + ((kPageSize - start % kPageSize) % kPageSize);
  window_ = block_;
}

SongScanner::Fill SongScanner::refill() {
  // Keep the bytes from the length field of a marker that may start at next_. The buffer then
  // always holds the four bytes in front of any marker found at or after next_, however far
  // back an earlier block read them.
  const int64_t end = base_ + static_cast<int64_t>(held_);
  const int64_t keep_from = std::clamp(next_ - kLengthSize, base_, end);
  const size_t kept = static_cast<size_t>(end - keep_from);
  assert(kept <= kMaxKept);
  std::memmove(block_ - kept, window_ + (keep_from - base_), kept);
  window_ = block_ - kept;
  base_ = keep_from;
  held_ = kept;

  const int64_t count = disk_.read(source_, block_, block_size_);
  if (count > 0) held_ += static_cast<size_t>(count);
  finder_ = MarkerFinder(window_, held_);
  if (observer_ != nullptr && count > 0) observer_->read_up_to(base_ + static_cast<int64_t>(held_));
  return count < 0 ? Fill::kError : count == 0 ? Fill::kEnd : Fill::kMore;
}

ScanResult SongScanner::next(Song* song) {
  for (;;) {
    const int64_t window_end = base_ + static_cast<int64_t>(held_);
    while (next_ + static_cast<int64_t>(kMarkerSize) <= window_end) {
      const ChunkCandidates found = finder_.candidates_from(static_cast<size_t>(next_ - base_));
      if (found.mask == 0) {
        // A marker may still begin in the last seven bytes, cut short by the block's end.
        next_ = window_end - static_cast<int64_t>(kMarkerSize - 1);
        break;
      }
      // The candidates of one chunk in order. Those inside a song just passed are no songs, and
      // none of this depends on the last song's length but that test, so it runs fast however
      // dense the markers are.
      const int64_t chunk = base_ + static_cast<int64_t>(found.chunk);
      for (uint64_t mask = found.mask; mask != 0; mask &= mask - 1) {
        const int64_t marker = chunk + __builtin_ctzll(mask);
        if (marker < next_ || !is_marker_at(window_ + (marker - base_))) continue;
        if (marker < kLengthSize) {  // no room in front of it for a length
          next_ = marker + 1;
          continue;
        }
        const uint32_t length = read_be32(window_ + (marker - kLengthSize - base_));
        next_ = length == 0 ? marker + 1 : marker + length;
        if (int64_t{length} > minimum_length_) {
          *song = Song{marker - kFormHeaderSize, length};
          return ScanResult::kFound;
        }
      }
      // The chunk covered its 64 positions, or those up to the last where a whole marker fits.
      const int64_t searched_end = std::min(chunk + static_cast<int64_t>(kChunkSize),
                                            window_end - static_cast<int64_t>(kMarkerSize - 1));
      next_ = std::max(next_, searched_end);
    }
    switch (refill()) {
      case Fill::kMore:
        break;
      case Fill::kEnd:
        return ScanResult::kEnd;
      case Fill::kError:
        return ScanResult::kReadError;
    }
  }
}

CopyResult SongScanner::copy(const Song& song, ByteSink& sink) {
  int64_t at = song.data_offset();
  // Bytes already dropped can't be copied: a caller's mistake, which must not become a song
  // file with the wrong bytes in it, so it ends the process in release builds too.
  if (at < base_) std::abort();
  while (at < song.end()) {
    const int64_t held_end = base_ + static_cast<int64_t>(held_);
    if (at < held_end) {
      const int64_t until = std::min(held_end, song.end());
      if (!sink.take(window_ + (at - base_), static_cast<size_t>(until - at))) {
        return {RunFailure::kWriteFailed};
      }
      at = until;
      continue;
    }
    switch (refill()) {
      case Fill::kMore:
        break;
      case Fill::kEnd:
        return {RunFailure::kNone, true};
      case Fill::kError:
        return {RunFailure::kReadFailed};
    }
  }
  return {};
}
