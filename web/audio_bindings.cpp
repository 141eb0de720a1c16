// The page's way into the rules --audio renders by (src/audio): how a song's render ends (the
// fade of an endless loop, the cut at the longest a render lasts, faded into it) and the tags its
// audio file carries, so that the page's .wav and Play, with either instruments, end where the
// command line's files do and are named as they are.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <optional>
#include <string>

#include "audio/audio_song.h"
#include "audio/song_ending.h"
#include "describe/song_tags.h"
#include "midi/xmidi_events.h"

namespace sngcut {
namespace {

std::string tags_text;  // the last tags handed out

// `text` as a JSON string.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace
}  // namespace sngcut

using namespace sngcut;

extern "C" {

// XMIDI's ticks a second, which the .mid files made and the renders' plans count in.
EMSCRIPTEN_KEEPALIVE int32_t sngcut_ticks_per_second() {
  return static_cast<int32_t>(xmidi::kTicksPerSecond);
}

// The fade of an endless loop and the longest a render lasts, in seconds, unless told otherwise.
EMSCRIPTEN_KEEPALIVE int32_t sngcut_audio_fade_seconds() {
  return kDefaultFadeSeconds;
}
EMSCRIPTEN_KEEPALIVE int32_t sngcut_audio_max_length_seconds() {
  return kDefaultMaxLengthSeconds;
}

// How the render of a song's FORM data ends at `rate` frames a second, cut at
// `max_length_seconds`, as --audio renders it, its music ending at `music_end` ticks where that
// is not negative (the AdLib's last note, which may outlast the MIDI file's end); 0 where it
// holds nothing to play. `out` gets eight
// numbers: the first frame faded (-1: none), the fade's frames, the frame the render ends at the
// latest (-1: where the song and its release end), 1 where that is the cut, the frame after which
// a quiet tail is left off (-1: none), how many times the endless loop plays (the passes and those
// the fade plays over), the music's end and where the passes end (-1: no endless loop), in ticks.
EMSCRIPTEN_KEEPALIVE int sngcut_audio_ending(const uint8_t* form_data, uint32_t size, int32_t rate,
                                             int32_t max_length_seconds, double music_end,
                                             double* out) {
  std::optional<AudioSong> song = audio_song(form_data, size, 0, kDefaultFadeSeconds);
  if (!song) return 0;
  if (music_end >= 0) song->music_end = static_cast<uint64_t>(music_end);
  const EndingPlan plan = plan_ending(*song, rate, kDefaultFadeSeconds, max_length_seconds);
  out[0] = static_cast<double>(plan.fade_start);
  out[1] = static_cast<double>(plan.fade_frames);
  out[2] = static_cast<double>(plan.stop);
  out[3] = plan.stop_is_cut ? 1 : 0;
  out[4] = static_cast<double>(plan.quiet_after);
  out[5] = song->endless_plays;
  out[6] = static_cast<double>(song->music_end);
  out[7] = song->passes_end ? static_cast<double>(*song->passes_end) : -1;
  return 1;
}

// The tags of song `index` (from 0) of the `count` found in the file named `file_name` (its own
// name), in `album`, at `position` with `length` bytes, as --audio writes them (the library's
// song_tags): {"title", "album", "track_number", "comment"}.
EMSCRIPTEN_KEEPALIVE const char* sngcut_audio_tags(const char* album, const char* file_name,
                                                   double index, double count, double position,
                                                   double length) {
  const SongTags tags =
      song_tags(album, file_name, static_cast<uint64_t>(index), static_cast<uint64_t>(count),
                static_cast<int64_t>(position), static_cast<int64_t>(length));
  tags_text = "{\"title\":" + quoted(tags.title) + ",\"album\":" + quoted(tags.album) +
              ",\"track_number\":" + quoted(tags.track_number) +
              ",\"comment\":" + quoted(tags.comment) + "}";
  return tags_text.c_str();
}

}  // extern "C"
