// The renderer that logs the AdLib chip's register writes as a VGM file, streamed into the song
// file as it is made: no sound, no library, no SoundFont.
#pragma once

#include <memory>

#include "audio/renderer.h"

namespace sngcut {

std::unique_ptr<Renderer> make_vgm_renderer(const AudioSettings& settings);

}  // namespace sngcut
