// A worker's search of one block, and the pieces of the markers cut by block edges put together.
#include "find/block_scan.h"

#include <algorithm>
#include <cstring>

#include "find/scanner.h"
#include "find/song.h"

namespace sngcut {

void scan_block(const uint8_t* data, size_t size, const MarkerSearch& search,
                int64_t minimum_length, BlockScan* scan) {
  scan->size = size;
  scan->failed = false;
  scan->error = 0;
  scan->markers.clear();
  scan->chain_songs.clear();
  scan->chain_song_held.clear();
  // Markers never overlap (none has an end that begins one), so each search goes on after the
  // last marker. Which of them are songs only the scanning thread knows, which alone knows
  // where the songs before end; the chain, followed as they are found, saves it looking at
  // each. It begins at the first marker whose length the block holds: a later block's first
  // may lack it.
  std::vector<BlockMarker>& markers = scan->markers;
  const int64_t offset = scan->offset;
  int64_t next = offset;
  bool chain_begun = false;
  uint32_t held = 0;
  Song song;
  MarkerFinder(data, size, search).visit_markers(0, [&](size_t at) {
    const bool known = at >= kLengthSize || offset == 0;
    const uint32_t length = at >= kLengthSize ? length_before(data + at) : 0;
    const int64_t marker = offset + static_cast<int64_t>(at);
    chain_begun = chain_begun || known;
    const bool on_chain = chain_begun && marker >= next;
    if (on_chain) {
      if (is_song(marker, length, minimum_length, &next, &song)) {
        scan->chain_songs.push_back(static_cast<uint32_t>(markers.size()));
        scan->chain_song_held.push_back(held);
      } else if (held_back_at(marker)) {
        ++held;
      }
    }
    markers.push_back({static_cast<uint32_t>(at), length, on_chain});
    return static_cast<uint64_t>(at + kMarkerSize);
  });
  scan->chain_end = next;
  scan->chain_held = held;
  std::memcpy(scan->head.data(), data, std::min(size, BlockScan::kHeadSize));
  if (size >= BlockScan::kTailSize) {
    std::memcpy(scan->tail.data(), data + size - BlockScan::kTailSize, BlockScan::kTailSize);
  }
}

bool marker_across(const BlockScan& before, const BlockScan& after, MarkerSet markers,
                   int64_t* marker, uint32_t* length) {
  // The tail, then as much of the next block's head as there is.
  uint8_t edge[BlockScan::kTailSize + BlockScan::kHeadSize];
  std::memcpy(edge, before.tail.data(), BlockScan::kTailSize);
  const size_t head = std::min(after.size, BlockScan::kHeadSize);
  std::memcpy(edge + BlockScan::kTailSize, after.head.data(), head);
  const size_t edge_size = BlockScan::kTailSize + head;
  const int64_t edge_offset = before.offset + static_cast<int64_t>(before.size) -
                              static_cast<int64_t>(BlockScan::kTailSize);
  // A marker wholly in `before` begins before kLengthSize in the edge, one wholly in `after`
  // past its tail: a cut one begins in between. At most one can: markers lie their size apart.
  for (size_t at = kLengthSize; at + kMarkerSize <= edge_size; ++at) {
    if (!is_marker_at(edge + at, markers)) continue;
    *marker = edge_offset + static_cast<int64_t>(at);
    *length = length_before(edge + at);
    return true;
  }
  return false;
}

uint32_t length_across(const std::array<uint8_t, BlockScan::kTailSize>& tail_before,
                       const BlockScan& block, uint32_t at) {
  uint8_t field[kLengthSize];
  const size_t from_before = kLengthSize - at;
  std::memcpy(field, tail_before.data() + BlockScan::kTailSize - from_before, from_before);
  std::memcpy(field + from_before, block.head.data(), at);
  return length_before(field + kLengthSize);
}

}  // namespace sngcut
