// Finds the XMIDI songs in a source, reading it forward once in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "disk.h"
#include "marker.h"

// A song found in the source: the marker "XMIDTIMB" at `marker`, and the length of its FORM
// chunk, the four big-endian bytes in front of the marker.
struct Song {
  int64_t marker = 0;
  uint32_t length = 0;

  // The song's file receives the source bytes [first_copied(), end()): the low half of the
  // length, then the FORM chunk's data.
  int64_t first_copied() const { return marker - 2; }
  int64_t end() const { return marker + length; }
  int64_t copied_size() const { return int64_t{length} + 2; }
};

// Takes the song's bytes as the scanner hands them over; false stops the copy.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool take(const uint8_t* data, size_t size) = 0;
};

// Told how far the source has been read, after each block.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual void read_up_to(int64_t offset) = 0;
};

enum class ScanResult { kFound, kEnd, kReadError };
enum class CopyResult { kComplete, kCutShort, kReadError, kSinkFailed };

class SongScanner {
 public:
  // Large enough that a read costs little more than the copy it makes, small enough for the
  // block to stay in the CPU's cache between the read and the search.
  static constexpr size_t kDefaultBlockSize = size_t{1} << 20;

  // Finds the songs longer than `minimum_length` bytes.
  SongScanner(Disk& disk, FileHandle source, int64_t minimum_length,
              size_t block_size = kDefaultBlockSize);

  void set_observer(ReadObserver* observer) { observer_ = observer; }

  // Finds the next song longer than the minimum. Each search begins after the previous song's
  // data (one byte after its marker where that song is empty), whether that song was long enough
  // or not, so no song is found twice.
  ScanResult next(Song* song);

  // Hands `song`'s bytes to `sink` in order, as far as the source holds them. Only for the song
  // that next() returned last.
  CopyResult copy(const Song& song, ByteSink& sink);

 private:
  enum class Fill { kMore, kEnd, kError };
  // Drops the bytes no longer needed and reads one more block behind the rest.
  Fill refill();

  Disk& disk_;
  FileHandle source_;
  int64_t minimum_length_;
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
