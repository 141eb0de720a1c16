// Finds the XMIDI songs in a source, reading it forward once in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disk.h"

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

enum class ScanResult { kFound, kEnd, kReadError };
enum class CopyResult { kComplete, kCutShort, kReadError, kSinkFailed };

class SongScanner {
 public:
  static constexpr size_t kDefaultBlockSize = size_t{1} << 18;

  SongScanner(Disk& disk, FileHandle source, size_t block_size = kDefaultBlockSize);

  // Finds the next song. The search begins after the previous song's data (one byte after its
  // marker where that song is empty), so no song is found twice.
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
  size_t block_size_;
  std::vector<uint8_t> buffer_;
  size_t held_ = 0;   // bytes of buffer_ in use
  int64_t base_ = 0;  // source offset of buffer_[0]
  int64_t next_ = 0;  // source offset where the next search begins
};
