// The fields of a song's JSON object: where it is, and what it holds. Shared by the --json line
// and the library's description of a song, so that the two say the same.
#pragma once

#include <optional>

#include "describe/json_line.h"
#include "find/song.h"
#include "midi/song_details.h"

namespace sngcut {

// "position" and "length" (the classic report's figures), "form_offset" and "form_length".
void add_song_fields(JsonLine& line, const Song& song);

// "playable", "chunks", "duration", "notes", "channels", "tempo" and "loops"; each null for a
// song whose details are not known (too large to read).
void add_details_fields(JsonLine& line, const std::optional<SongDetails>& details);

}  // namespace sngcut
