// The renderers of sound: FluidSynth with the SoundFont and the AdLib chip, their frames ended as
// --audio ends a render (song_ending) and encoded into the format's file as they come.
#pragma once

#include <memory>
#include <string>

#include "audio/renderer.h"

namespace sngcut {

// Null with `*problem` ("FILE: reason") where the SoundFont can't be loaded.
std::unique_ptr<Renderer> load_soundfont_renderer(const AudioSettings& settings,
                                                  std::string* problem);

// Null with `*problem` ("--synth=adlib: reason") where the chip's emulator can't be loaded.
std::unique_ptr<Renderer> load_adlib_renderer(const AudioSettings& settings, std::string* problem);

}  // namespace sngcut
