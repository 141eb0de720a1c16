// A song as --audio renders it: its General MIDI file with the endless loop played out, where
// the loop's passes end and the music does, and the tags its audio file carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "describe/song_tags.h"
#include "midi/loop_plays.h"
#include "midi/xmidi_to_smf.h"
#include "songfile/write_guard.h"

namespace sngcut {

// What a music player shows of the file, in the words every renderer uses.
using AudioTags = SongTags;

// One song to render.
struct AudioSong {
  std::vector<uint8_t> smf;
  // For the AdLib: the song's FORM data, played through the driver's model, and how many times
  // an endless loop plays (the passes heard and those the fade plays on), as the MIDI file has
  // it. The ticks below are the song's own, which the MIDI file keeps.
  std::vector<uint8_t> form_data;
  uint8_t endless_plays = 0;
  uint8_t passes = 0;                    // of those, the passes heard in full before the fade
  std::string name;                      // the audio file's
  const SourceFiles* sources = nullptr;  // which the file must not replace; they outlive it
  std::string source;                    // the song's own source, as the messages name it
  // Where the passes of an endless loop end, in ticks of 1/120 s: the fade begins there while
  // the music plays on through it. None for a song that ends.
  std::optional<uint64_t> passes_end;
  uint64_t music_end = 0;  // the MIDI file's End of Track, in ticks
  // --intro-loop: where the endless loop's first pass begins and ends, in ticks. The file ends
  // at the end, the music played on past it, and marks the loop. None for a song that ends.
  std::optional<uint64_t> loop_start;
  std::optional<uint64_t> loop_end;
  AudioTags tags;
};

// The song as it is heard, its loop played as plan_loop_plays() plays it. std::nullopt where it
// has no playable sequence. The name, sources and tags are left for the caller.
std::optional<AudioSong> audio_song(const SmfPlanner& plan, uint8_t loops, int32_t fade_seconds);

// The same from the data of the song's FORM XMID chunk (as plan_smf() takes it).
std::optional<AudioSong> audio_song(const uint8_t* form_data, size_t size, uint8_t loops,
                                    int32_t fade_seconds);

// The song for a file that marks its loop: its intro and one pass of its endless loop, with no
// fade, the loop's ticks noted; played on into another pass, which the file leaves off, so that
// the sound at the loop's end is the music's. A song that ends is as audio_song() has it, with
// no fade. std::nullopt where it has no playable sequence.
std::optional<AudioSong> looped_audio_song(const SmfPlanner& plan);

}  // namespace sngcut
