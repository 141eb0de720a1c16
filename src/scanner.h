// Finds the XMIDI songs in a source, reading it forward once in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_sink.h"
#include "disk.h"
#include "marker.h"
#include "run_failure.h"
#include "song.h"

// Told how far the source has been read, after each block.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual void read_up_to(int64_t offset) = 0;
};

enum class ScanResult { kFound, kEnd, kReadError };

// How a copy ended: kReadFailed, kWriteFailed when a sink refused the bytes, or kNone; a song
// that runs past the end of the source is copied as far as it goes, and that is no failure.
struct CopyResult {
  RunFailure failure = RunFailure::kNone;
  bool cut_short = false;
};

class SongScanner {
 public:
  // Large enough that a read costs little more than the copy it makes, small enough for the
  // block to stay in the CPU's cache between the read and the search.
  static constexpr size_t kDefaultBlockSize = size_t{1} << 20;

  // Finds the songs longer than `minimum_length` bytes whose marker is one of `markers`.
  SongScanner(Disk& disk, FileHandle source, int64_t minimum_length, MarkerSet markers,
              size_t block_size = kDefaultBlockSize);

  void set_observer(ReadObserver* observer) { observer_ = observer; }

  // Finds the next song longer than the minimum. Each search begins after the previous song's
  // data (one byte after its marker where that song is empty), whether that song was long enough
  // or not, so no song is found twice.
  ScanResult next(Song* song);

  // Hands the data of `song`'s FORM chunk to `sink` in order, as far as the source holds it.
  // Only for the song that next() returned last, whose bytes the scanner still holds.
  CopyResult copy(const Song& song, ByteSink& sink);

 private:
  enum class Fill { kMore, kEnd, kError };
  // Drops the bytes no longer needed and reads one more block behind the rest.
  Fill refill();

  Disk& disk_;
  FileHandle source_;
  int64_t minimum_length_;
  const MarkerSearch& search_;
  size_t block_size_;
  std::unique_ptr<uint8_t[]> storage_;
  uint8_t* block_;    // where each block is read: page-aligned, which the kernel copies faster
  uint8_t* window_;   // the bytes held: those kept from earlier, then the last block
  size_t held_ = 0;   // bytes in window_
  int64_t base_ = 0;  // source offset of window_[0]
  int64_t next_ = 0;  // source offset where the next search begins
  MarkerFinder finder_;
  ReadObserver* observer_ = nullptr;
};
