// The search passes over the source, and the copy of a song's bytes.
#include "scanner.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "marker.h"

namespace {

// Bytes in front of a marker that hold its length.
constexpr int64_t kLengthSize = 4;
// A refill keeps at most a length field and a marker cut short by the block's end.
constexpr size_t kMaxKept = kLengthSize + kMarkerSize - 1;

uint32_t read_be32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

}  // namespace

SongScanner::SongScanner(Disk& disk, FileHandle source, size_t block_size)
    : disk_(disk), source_(source), block_size_(block_size), buffer_(kMaxKept + block_size) {}

SongScanner::Fill SongScanner::refill() {
  // Keep the bytes from the length field of a marker that may start at next_. The buffer then
  // always holds the four bytes in front of any marker found at or after next_, however far
  // back an earlier block read them.
  const int64_t end = base_ + static_cast<int64_t>(held_);
  const int64_t keep_from = std::clamp(next_ - kLengthSize, base_, end);
  const size_t kept = static_cast<size_t>(end - keep_from);
  assert(kept <= kMaxKept);
  std::memmove(buffer_.data(), buffer_.data() + (keep_from - base_), kept);
  base_ = keep_from;
  held_ = kept;

  const int64_t count = disk_.read(source_, buffer_.data() + held_, block_size_);
  if (count < 0) return Fill::kError;
  if (count == 0) return Fill::kEnd;
  held_ += static_cast<size_t>(count);
  return Fill::kMore;
}

ScanResult SongScanner::next(Song* song) {
  for (;;) {
    const int64_t from = next_ - base_;
    if (from + static_cast<int64_t>(kMarkerSize) <= static_cast<int64_t>(held_)) {
      const size_t searched = held_ - static_cast<size_t>(from);
      const size_t hit = find_marker(buffer_.data() + from, searched);
      if (hit < searched) {
        const int64_t marker = next_ + static_cast<int64_t>(hit);
        if (marker < kLengthSize) {  // no room in front of it for a length
          next_ = marker + 1;
          continue;
        }
        song->marker = marker;
        song->length = read_be32(buffer_.data() + (marker - kLengthSize - base_));
        next_ = song->length == 0 ? marker + 1 : song->end();
        return ScanResult::kFound;
      }
      // A marker may still begin in the last seven bytes, cut short by the block's end.
      next_ = base_ + static_cast<int64_t>(held_ - kMarkerSize + 1);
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
  int64_t at = song.first_copied();
  assert(at >= base_);
  while (at < song.end()) {
    const int64_t held_end = base_ + static_cast<int64_t>(held_);
    if (at < held_end) {
      const int64_t until = std::min(held_end, song.end());
      if (!sink.take(buffer_.data() + (at - base_), static_cast<size_t>(until - at))) {
        return CopyResult::kSinkFailed;
      }
      at = until;
      continue;
    }
    switch (refill()) {
      case Fill::kMore:
        break;
      case Fill::kEnd:
        return CopyResult::kCutShort;
      case Fill::kError:
        return CopyResult::kReadError;
    }
  }
  return CopyResult::kComplete;
}
