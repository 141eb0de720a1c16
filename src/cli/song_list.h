// --songs: which songs of each source a run keeps, by their numbers ("0,3-5").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sngcut {

// Song numbers from `first` to `last`, both kept.
struct SongRange {
  uint64_t first = 0;
  uint64_t last = 0;
};

// Ranges in order, none touching another (0-2,3 is kept as 0-3); empty where none was given.
struct SongList {
  std::vector<SongRange> ranges;
  bool contains(uint64_t number) const;
  // Whether the song of this number is kept: every song where the list is empty.
  bool picks(uint64_t number) const { return ranges.empty() || contains(number); }
  // Whether any number below `count` is listed.
  bool picks_any_below(uint64_t count) const { return !ranges.empty() && ranges[0].first < count; }
};

// The list as it reads once sorted and merged: "0,3-5,7-".
std::string song_list_text(const SongList& list);

// Reads a list of song numbers and ranges between commas: "4", "0,3-5", "10-" (10 onwards).
// Returns what is wrong with it ("" where nothing is), leaving `list` as it was.
std::string parse_song_list(const std::string& text, SongList* list);

}  // namespace sngcut
