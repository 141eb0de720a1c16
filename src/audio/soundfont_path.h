// Which SoundFont the songs are played through, when --soundfont names none.
#pragma once

#include <functional>
#include <string>

namespace sngcut {

// The General MIDI SoundFonts Debian's packages install, in the order they are tried after its
// alternative, default-GM.sf2.
extern const char* const kDebianSoundFonts[];

// The SoundFont to load: `given` (--soundfont) where not empty; else the environment's
// SNGCUT_SOUNDFONT (`from_environment`, null where unset); else the first of Debian's default
// and GM fonts for which `exists` is true; else Debian's default, whose load then says it is
// missing.
std::string choose_soundfont(const std::string& given, const char* from_environment,
                             const std::function<bool(const std::string&)>& exists);

}  // namespace sngcut
