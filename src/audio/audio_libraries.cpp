// The audio libraries opened with dlopen and their calls looked up, the first time audio is
// rendered.
#include "audio/audio_libraries.h"

#include <dlfcn.h>

#include <mutex>

namespace sngcut {

namespace {

AudioLibraries g_calls;  // filled once, read only after

// Opens the library of `soname`; null with dlerror()'s reason in `*why`.
void* open_library(const char* soname, std::string* why) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) *why = std::string("can't load ") + soname + ": " + dlerror();
  return library;
}

std::string load() {
  std::string why;
  void* fluidsynth = open_library(SNGCUT_FLUIDSYNTH_SONAME, &why);
  if (fluidsynth == nullptr) return why;
  void* sndfile = open_library(SNGCUT_SNDFILE_SONAME, &why);
  if (sndfile == nullptr) return why;
    // Each call from whichever of the two libraries has it.
#define SNGCUT_AUDIO_CALL(name)                                                 \
  {                                                                             \
    void* call = dlsym(fluidsynth, #name);                                      \
    if (call == nullptr) call = dlsym(sndfile, #name);                          \
    if (call == nullptr) return std::string("the audio libraries lack " #name); \
    g_calls.name = reinterpret_cast<decltype(&::name)>(call);                   \
  }
#include "audio/audio_calls.def"
#undef SNGCUT_AUDIO_CALL
  return "";
}

}  // namespace

bool load_audio_libraries(std::string* why) {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] { failure = load(); });
  if (!failure.empty()) *why = failure;
  return failure.empty();
}

const AudioLibraries& audio_libraries() {
  return g_calls;
}

}  // namespace sngcut
