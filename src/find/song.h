// One song found in a source: its FORM chunk, and the figures its report line gives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sngcut {

// The FORM chunk's 8-byte header ("FORM" and the big-endian length), then its data, which
// begins with the marker.
constexpr int64_t kFormHeaderSize = 8;

// A song's bytes are kept in memory for its details and its MIDI file up to this size, which no
// real song reaches; past it they are let go.
constexpr size_t kMaxKeptSongSize = size_t{64} << 20;

struct Song {
  // Where the chunk's header begins. Only the length field in front of the marker is read from
  // the source, so near the start of a source this can be up to 4 bytes before it: negative.
  int64_t form_offset = 0;
  uint32_t form_length = 0;  // the bytes of data after the header

  int64_t data_offset() const { return form_offset + kFormHeaderSize; }  // the marker
  int64_t end() const { return data_offset() + form_length; }
};

// The report line's position and length. The classic tool copied a song from the low half of
// its length field (two bytes before the marker) and counted those two bytes too; its users'
// notes and scripts read these figures, so they stay.
struct ReportFigures {
  int64_t position;
  int64_t length;
};

inline ReportFigures report_figures(const Song& song) {
  return {song.data_offset() - 2, int64_t{song.form_length} + 2};
}

}  // namespace sngcut
