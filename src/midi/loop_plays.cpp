// The plays of an endless loop: one more than the passes shows how long a pass lasts, and as
// many again as the fade still needs.
#include "midi/loop_plays.h"

#include <algorithm>

#include "midi/xmidi_events.h"
#include "midi/xmidi_loops.h"

namespace sngcut {

namespace {

constexpr uint8_t kDefaultLoops = 2;  // as game-music players play an endless loop

}  // namespace

MidiConversion general_midi(uint8_t loops) {
  return MidiConversion{Mt32Conversion::to_general_midi, loops};
}

std::optional<LoopPlays> plan_loop_plays(const SmfPlanner& plan, uint8_t loops,
                                         int32_t fade_seconds) {
  const uint8_t passes = loops != 0 ? loops : kDefaultLoops;
  std::optional<SmfPlan> heard = plan(general_midi(passes));
  if (!heard) return std::nullopt;
  const std::optional<uint64_t> passes_end = xmidi::passes_end(heard->events, passes);
  if (!passes_end || fade_seconds <= 0) return LoopPlays{std::move(*heard), passes, std::nullopt};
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
  return LoopPlays{std::move(*heard), passes, passes_end};
}

}  // namespace sngcut
