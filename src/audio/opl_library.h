// The OPL3 emulator (Nuked OPL3, as AdPlug's library ships it), loaded the first time a song is
// played on the AdLib: a run that never asks for it neither maps nor needs it.
#pragma once

#include <adplug/nukedopl.h>

#include <string>

namespace sngcut {

// The emulator's calls sngcut makes.
struct OplLibrary {
  decltype(&::OPL3_Reset) reset = nullptr;
  decltype(&::OPL3_WriteRegBuffered) write = nullptr;
  decltype(&::OPL3_GenerateStream) generate = nullptr;
};

// Loads the library, once: false with the reason in `*why` where it can't be loaded or lacks a
// call. Safe to call from several threads.
bool load_opl_library(std::string* why);

// The loaded calls; only after load_opl_library() succeeded.
const OplLibrary& opl_library();

}  // namespace sngcut
