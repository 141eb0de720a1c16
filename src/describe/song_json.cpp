// A song's figures and details as JSON fields.
#include "describe/song_json.h"

#include <cstdint>
#include <vector>

namespace sngcut {

void add_song_fields(JsonLine& line, const Song& song) {
  const ReportFigures figures = report_figures(song);
  line.field("position", figures.position)
      .field("length", figures.length)
      .field("form_offset", song.form_offset)
      .field("form_length", int64_t{song.form_length});
}

void add_details_fields(JsonLine& line, const std::optional<SongDetails>& known) {
  if (!known) {  // a song too large to read: what it holds is not known
    for (const char* unknown :
         {"playable", "complete", "chunks", "duration", "notes", "channels", "tempo", "loops"}) {
      line.raw(unknown, "null");
    }
    return;
  }
  const SongDetails& details = *known;
  const std::vector<int> channels(details.channels.begin(), details.channels.end());
  const std::optional<int64_t> tempo =
      details.tempo ? std::optional<int64_t>(*details.tempo) : std::nullopt;
  line.field("playable", details.playable)
      .field("complete", details.complete)
      .field("chunks", details.chunks)
      .field("duration", details.seconds())
      .field("notes", details.notes)
      .field("channels", channels)
      .field("tempo", tempo)
      .raw("loops", JsonLine()
                        .field("count", int64_t{details.loops})
                        .field("endless", details.endless_loop)
                        .object());
}

}  // namespace sngcut
