// The search for a SoundFont: the option, the environment, then Debian's fonts.
#include "audio/soundfont_path.h"

namespace sngcut {

const char* const kDebianSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",          "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf3/MuseScore_General.sf3", nullptr,
};

std::string choose_soundfont(const std::string& given, const char* from_environment,
                             const std::function<bool(const std::string&)>& exists) {
  if (!given.empty()) return given;
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  for (const char* const* font = kDebianSoundFonts; *font != nullptr; ++font) {
    if (exists(*font)) return *font;
  }
  return kDebianSoundFonts[0];
}

}  // namespace sngcut
