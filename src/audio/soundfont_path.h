// Which SoundFont the songs are played through, how the messages name it, and whether it is a
// file FluidSynth can be given at all.
#pragma once

#include <functional>
#include <string>

#include "platform/disk.h"

namespace sngcut {

// The General MIDI SoundFonts Debian's packages install, in the order they are tried after its
// alternative, default-GM.sf2.
extern const char* const kDebianSoundFonts[];

// A SoundFont chosen, and whether the environment named it (which its messages then say).
struct SoundFontChoice {
  std::string path;
  bool from_environment = false;
};

// The SoundFont to load: `given` (--soundfont) where not empty; else the environment's
// SNGCUT_SOUNDFONT (`from_environment`, null where unset); else the first of Debian's default
// and GM fonts for which `exists` is true; else Debian's default, whose load then says it is
// missing.
SoundFontChoice choose_soundfont(const std::string& given, const char* from_environment,
                                 const std::function<bool(const std::string&)>& exists);

// The SoundFont as a message names it: its path, and "(from SNGCUT_SOUNDFONT)" after it where
// the environment chose it, since the command line then shows no sign of it.
std::string soundfont_named(const SoundFontChoice& soundfont);

// Why `path` can't be handed to FluidSynth, which opens it by name and would wait for ever on a
// pipe: "is a folder", "is not a regular file" (a pipe, a device), or why it can't be opened;
// "" for a regular file that opens.
std::string soundfont_problem(Disk& disk, const std::string& path);

}  // namespace sngcut
