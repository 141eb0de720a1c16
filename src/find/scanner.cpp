// The sequential search passes over the source, and the copy of a song's bytes.
#include "find/scanner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "find/marker.h"

namespace sngcut {

namespace {

// A refill keeps at most a length field and a marker cut short by the block's end.
constexpr size_t kMaxKept = kLengthSize + kMarkerSize - 1;
constexpr uintptr_t kPageSize = 4096;

}  // namespace

SequentialScanner::SequentialScanner(SourceReader& source, int64_t minimum_length,
                                     MarkerSet markers, size_t block_size)
    : source_(source),
      minimum_length_(minimum_length),
      search_(best_marker_search(markers)),
      block_size_(block_size),
      storage_(new uint8_t[kMaxKept + kPageSize + block_size]),
      finder_(nullptr, 0, search_) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(storage_.get()) + kMaxKept;
  block_ = storage_.get() + kMaxKept + ((kPageSize - start % kPageSize) % kPageSize);
  window_ = block_;
}

SequentialScanner::Fill SequentialScanner::refill() {
  // Keep the bytes from the length field of a marker that may start at next_. The buffer then
  // always holds the four bytes in front of any marker found at or after next_, however far
  // back an earlier block read them. Of the positions held, only the last seven can still start
  // a marker (next() has searched the rest, copy() refills only past a song's end, where next_
  // lies); moving next_ there makes it so, and keeps at most kMaxKept bytes, which the storage
  // has room for in front of the block, whatever the caller did.
  const int64_t end = base_ + static_cast<int64_t>(held_);
  next_ = std::max(next_, end - static_cast<int64_t>(kMarkerSize - 1));
  const int64_t keep_from = std::clamp(next_ - static_cast<int64_t>(kLengthSize), base_, end);
  const size_t kept = static_cast<size_t>(end - keep_from);
  std::memmove(block_ - kept, window_ + (keep_from - base_), kept);
  window_ = block_ - kept;
  base_ = keep_from;
  held_ = kept;

  const int64_t count = source_.read(block_, block_size_, &read_error_);
  if (count > 0) held_ += static_cast<size_t>(count);
  finder_ = MarkerFinder(window_, held_, search_);
  if (observer_ != nullptr && count > 0) observer_->read_up_to(base_ + static_cast<int64_t>(held_));
  return count < 0 ? Fill::kError : count == 0 ? Fill::kEnd : Fill::kMore;
}

ScanResult SequentialScanner::next(Song* song) {
  for (;;) {
    // Each marker moves the search on, past the song's data or past the marker where the song is
    // empty; the markers inside a song just passed are no songs. Nothing here but that test
    // depends on a song's length, so it runs fast however dense the markers are.
    // In locals, so that the stores to next_ and *song don't make each marker load them again.
    const int64_t base = base_;
    const uint8_t* const window = window_;
    uint64_t held = 0;
    const bool found = finder_.visit_markers(
        static_cast<size_t>(std::min(next_ - base, static_cast<int64_t>(held_))), [&](size_t at) {
          const int64_t marker = base + static_cast<int64_t>(at);
          const bool room = marker >= static_cast<int64_t>(kLengthSize);
          const uint32_t length = room ? length_before(window + at) : 0;
          if (is_song(marker, length, minimum_length_, &next_, song)) return MarkerFinder::kStop;
          held += room ? 1 : 0;
          return static_cast<uint64_t>(next_ - base);
        });
    held_back_ += held;
    if (found) return ScanResult::kFound;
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

CopyResult SequentialScanner::copy(const Song& song, ByteSink& sink) {
  int64_t at = song.data_offset();
  // Bytes already dropped can't be copied: a caller's mistake, which must not become a song
  // file with the wrong bytes in it, so it ends the process in release builds too.
  if (at < base_) std::abort();
  while (at < song.end()) {
    const int64_t held_end = base_ + static_cast<int64_t>(held_);
    if (at < held_end) {
      const int64_t until = std::min(held_end, song.end());
      if (!sink.take(window_ + (at - base_), static_cast<size_t>(until - at))) {
        return {ScanFailure::kSinkRefused};
      }
      at = until;
      continue;
    }
    switch (refill()) {
      case Fill::kMore:
        break;
      case Fill::kEnd:
        return {ScanFailure::kNone, true};
      case Fill::kError:
        return {ScanFailure::kReadFailed};
    }
  }
  return {};
}

}  // namespace sngcut
