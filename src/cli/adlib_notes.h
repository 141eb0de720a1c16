// What a run says of a song played on the AdLib: the timbres the game's bank lacks, whose notes
// are silent as in the game, and for a song that lists no timbres, those it plays.
#pragma once

#include <string>
#include <vector>

#include "audio/audio_writer.h"

namespace sngcut {

// The warnings' texts, after "song at position P ": none where there is nothing to say.
std::vector<std::string> adlib_notes(const AudioOutcome& outcome);

}  // namespace sngcut
