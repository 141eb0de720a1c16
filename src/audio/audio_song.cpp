// The conversion a song is rendered from: how many passes of its endless loop it plays.
#include "audio/audio_song.h"

#include <algorithm>

#include "midi/xmidi_events.h"
#include "midi/xmidi_loops.h"

namespace sngcut {

namespace {

constexpr uint8_t kDefaultLoops = 2;  // as game-music players play an endless loop

MidiConversion general_midi(uint8_t loops) {
  return MidiConversion{Mt32Conversion::to_general_midi, loops};
}

}  // namespace

std::optional<AudioSong> audio_song(const SmfPlanner& plan, uint8_t loops, int32_t fade_seconds) {
  const uint8_t passes = loops != 0 ? loops : kDefaultLoops;
  std::optional<SmfPlan> heard = plan(general_midi(passes));
  if (!heard) return std::nullopt;
  AudioSong song;
  const std::optional<uint64_t> passes_end = xmidi::passes_end(heard->events, passes);
  if (passes_end && fade_seconds > 0) {
    song.passes_end = passes_end;
    // Passes enough for the fade's length after the last one heard in full.
    const uint64_t needed =
        *passes_end + static_cast<uint64_t>(fade_seconds) * xmidi::kTicksPerSecond;
    const uint64_t ends_before = heard->end_ticks;
    uint32_t plays = passes + 1u;
    heard = plan(general_midi(static_cast<uint8_t>(plays)));
    if (!heard) return std::nullopt;
    const uint64_t pass = heard->end_ticks - std::min(heard->end_ticks, ends_before);
    if (heard->end_ticks < needed && pass > 0) {
      plays = static_cast<uint32_t>(
          std::min<uint64_t>(UINT8_MAX, plays + (needed - heard->end_ticks + pass - 1) / pass));
      heard = plan(general_midi(static_cast<uint8_t>(plays)));
      if (!heard) return std::nullopt;
    }
  }
  song.music_end = heard->end_ticks;
  song.endless_plays = heard->conversion.loops;
  song.passes = passes;
  song.smf = smf_file(*heard);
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
