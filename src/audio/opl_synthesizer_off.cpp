// A build without the OPL3 emulator: --synth=adlib says that it plays none.
#include "audio/opl_synthesizer.h"

namespace sngcut {

struct OplSynthesizer::Chip {};

std::unique_ptr<OplSynthesizer> OplSynthesizer::load(int32_t, std::string* problem) {
  *problem =
      "this build of sngcut plays no AdLib: it was built without AdPlug's OPL3 emulator "
      "(libadplug-dev); --audio=vgm needs none";
  return nullptr;
}

OplSynthesizer::~OplSynthesizer() = default;

OplSynthesizer::Played OplSynthesizer::play(const uint8_t*, size_t, const adlib::TimbreBank&,
                                            adlib::Chip, uint8_t, uint64_t, const FrameOutput&,
                                            const std::atomic<bool>&, adlib::OplPlay*) {
  return Played::kUnplayable;
}

}  // namespace sngcut
