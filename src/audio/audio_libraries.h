// FluidSynth and libsndfile, loaded when a run first renders audio. A run without --audio
// neither maps nor starts them: FluidSynth brings some sixty libraries, which cost every other
// run about 12 ms and 9 MiB before it reads a byte.
#pragma once

#include <fluidsynth.h>
#include <sndfile.h>

#include <string>

namespace sngcut {

// The calls sngcut makes of the two libraries, as the libraries' own functions.
struct AudioLibraries {
#define SNGCUT_AUDIO_CALL(name) decltype(&::name) name = nullptr;
#include "audio/audio_calls.def"
#undef SNGCUT_AUDIO_CALL
};

// Loads the libraries, once: false with the reason in `*why` where one can't be loaded or lacks
// a call. Safe to call from several threads.
bool load_audio_libraries(std::string* why);

// The loaded libraries' calls; only after load_audio_libraries() succeeded.
const AudioLibraries& audio_libraries();

}  // namespace sngcut
