// A song as a render plays it: the MIDI file of its loop's plays (midi/loop_plays), or for
// --intro-loop one pass with the loop marked.
#include "audio/audio_song.h"

#include "midi/xmidi_loops.h"

namespace sngcut {

std::optional<AudioSong> audio_song(const SmfPlanner& plan, uint8_t loops, int32_t fade_seconds) {
  std::optional<LoopPlays> heard = plan_loop_plays(plan, loops, fade_seconds);
  if (!heard) return std::nullopt;
  AudioSong song;
  song.passes_end = heard->passes_end;
  song.music_end = heard->plan.end_ticks;
  song.endless_plays = heard->plan.conversion.loops;
  song.passes = heard->passes;
  song.smf = smf_file(heard->plan);
  return song;
}

std::optional<AudioSong> looped_audio_song(const SmfPlanner& plan) {
  constexpr uint8_t kPlays = 2;  // the pass the file keeps and the one it leaves off
  std::optional<SmfPlan> heard = plan(general_midi(kPlays));
  if (!heard) return std::nullopt;
  AudioSong song;
  song.music_end = heard->end_ticks;
  song.endless_plays = heard->conversion.loops;
  song.passes = 1;
  // The passes are alike: the second begins where the first ends, and lasts as long.
  const std::optional<uint64_t> first_end = xmidi::passes_end(heard->events, 1);
  const std::optional<uint64_t> second_end = xmidi::passes_end(heard->events, kPlays);
  if (first_end && second_end && *second_end > *first_end &&
      *second_end - *first_end <= *first_end) {
    song.loop_end = first_end;
    song.loop_start = *first_end - (*second_end - *first_end);
  }
  song.smf = smf_file(*heard);
  return song;
}

std::optional<AudioSong> audio_song(const uint8_t* form_data, size_t size, uint8_t loops,
                                    int32_t fade_seconds) {
  return audio_song(
      [&](const MidiConversion& conversion) { return plan_smf(form_data, size, conversion); },
      loops, fade_seconds);
}

}  // namespace sngcut
