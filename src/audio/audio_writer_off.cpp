// A build without FluidSynth and libsndfile: --audio says that it renders none.
#include "audio/audio_writer.h"

namespace sngcut {

std::unique_ptr<AudioWriter> AudioWriter::start(Disk&, const AudioSettings&, std::string* problem) {
  *problem = "this build of sngcut renders no audio";
  return nullptr;
}

}  // namespace sngcut
