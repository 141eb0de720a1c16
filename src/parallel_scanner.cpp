// The pass rule over the workers' markers, block after block, and the copy of a song's bytes.
#include "parallel_scanner.h"

#include <algorithm>
#include <cstdlib>

ParallelScanner::ParallelScanner(Disk& disk, FileHandle source, int64_t size,
                                 int64_t minimum_length, MarkerSet markers, int workers,
                                 size_t block_size)
    : disk_(disk),
      source_(source),
      minimum_length_(minimum_length),
      markers_(markers),
      block_size_(std::max(block_size, kMinimumBlockSize)),
      readers_(disk, source, size, block_size_, workers, markers) {}

const BlockScan& ParallelScanner::current() {
  if (scan_ == nullptr) {
    scan_ = &readers_.wait_for(block_);
    if (observer_ != nullptr && scan_->size > 0) {
      observer_->read_up_to(scan_->offset + static_cast<int64_t>(scan_->size));
    }
  }
  return *scan_;
}

void ParallelScanner::advance() {
  tail_before_ = scan_->tail;
  readers_.release_through(block_);
  ++block_;
  scan_ = nullptr;
  marker_ = 0;
  across_taken_ = false;
}

uint32_t ParallelScanner::length_of(const BlockScan& scan, const BlockMarker& marker) const {
  // A marker at the very start of the source has no length; the pass rule knows.
  if (marker.at >= kLengthSize || block_ == 0) return marker.length;
  return length_across(tail_before_, scan, marker.at);
}

ScanResult ParallelScanner::read_error(const BlockScan& scan) {
  disk_.note_failure(scan.error);
  return ScanResult::kReadError;
}

ScanResult ParallelScanner::next(Song* song) {
  if (ended_) return ScanResult::kEnd;
  for (;;) {
    const BlockScan& scan = current();
    if (scan.failed) return read_error(scan);
    // In the order the sequential scanner meets them: the markers wholly in the block, then the
    // one its end cuts, which needs the next block, as the sequential scanner needs its read.
    const int64_t base = scan.offset;
    if (next_ >= base + static_cast<int64_t>(scan.size)) marker_ = scan.markers.size();
    for (; marker_ < scan.markers.size(); ++marker_) {
      const BlockMarker& found = scan.markers[marker_];
      const int64_t at = base + found.at;
      if (at < next_) continue;  // inside the song before
      if (is_song(at, length_of(scan, found), minimum_length_, &next_, song)) {
        ++marker_;
        return ScanResult::kFound;
      }
    }
    if (scan.size < block_size_) return ScanResult::kEnd;
    const BlockScan& after = readers_.wait_for(block_ + 1);
    if (after.failed) return read_error(after);
    if (!across_taken_) {
      across_taken_ = true;
      int64_t at;
      uint32_t length;
      if (marker_across(scan, after, markers_, &at, &length) && at >= next_ &&
          is_song(at, length, minimum_length_, &next_, song)) {
        return ScanResult::kFound;
      }
    }
    advance();
  }
}

CopyResult ParallelScanner::copy(const Song& song, ByteSink& sink) {
  int64_t at = song.data_offset();
  // Blocks already released can't be copied from: a caller's mistake, which must not become a
  // song file with the wrong bytes in it, so it ends the process in release builds too.
  if (at < current().offset) std::abort();
  while (at < song.end()) {
    const BlockScan& scan = current();
    if (scan.failed) {
      disk_.note_failure(scan.error);
      return {RunFailure::kReadFailed};
    }
    const int64_t held_end = scan.offset + static_cast<int64_t>(scan.size);
    if (at < held_end) {
      const int64_t until = std::min(held_end, song.end());
      const CopyResult copied = copy_bytes(at, until, sink);
      if (copied.failure != RunFailure::kNone || copied.cut_short) return copied;
      at = until;
      continue;
    }
    if (scan.size < block_size_) return {RunFailure::kNone, true};
    // The song goes on past this block: every marker left in it lies inside the song.
    advance();
  }
  return {};
}

CopyResult ParallelScanner::copy_bytes(int64_t from, int64_t until, ByteSink& sink) {
  if (!sink.wants_bytes()) return {};
  if (!copy_buffer_) copy_buffer_.reset(new uint8_t[block_size_]);
  while (from < until) {
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(until - from, block_size_));
    int error = 0;
    const int64_t count = disk_.read_at(source_, copy_buffer_.get(), wanted, from, &error);
    if (count < 0) {
      disk_.note_failure(error);
      return {RunFailure::kReadFailed};
    }
    if (count == 0) {  // the source has shrunk since its block was read: it ends here
      ended_ = true;
      return {RunFailure::kNone, true};
    }
    if (!sink.take(copy_buffer_.get(), static_cast<size_t>(count))) {
      return {RunFailure::kWriteFailed};
    }
    from += count;
  }
  return {};
}
