// How many times a render plays a song's endless loop: the passes heard in full, then on for as
// many more as the fade after them lasts, so that the music goes on under the fade. The one rule
// of --audio's renders and the page's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "midi/xmidi_to_smf.h"

namespace sngcut {

// The song's MIDI conversion planned as asked, over its bytes; none where it has no playable
// sequence.
using SmfPlanner = std::function<std::optional<SmfPlan>(const MidiConversion&)>;

// General MIDI instruments, an endless loop played `loops` times.
MidiConversion general_midi(uint8_t loops);

// A song's conversion with its endless loop played out.
struct LoopPlays {
  SmfPlan plan;
  uint8_t passes = 0;  // of the plays, those heard in full before the fade
  // Where those passes end, in ticks (xmidi::kTicksPerSecond): the fade begins there while the
  // music plays on through it. None for a song that ends, or one not faded.
  std::optional<uint64_t> passes_end;
};

// The song as it is heard: General MIDI instruments, an endless loop played `loops` times (2
// where 0), and where the song fades (`fade_seconds` > 0), played on past those passes at least
// as long as the fade (255 plays at the most). std::nullopt where it has no playable sequence.
std::optional<LoopPlays> plan_loop_plays(const SmfPlanner& plan, uint8_t loops,
                                         int32_t fade_seconds);

}  // namespace sngcut
