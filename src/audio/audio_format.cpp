// The table of audio formats, and the renderer a format and a synthesizer choose.
#include "audio/audio_format.h"

namespace sngcut {

const AudioFormatInfo& audio_format_info(AudioFormat format) {
  return kAudioFormats[static_cast<size_t>(format)];
}

std::optional<AudioFormat> audio_format_named(const std::string& name) {
  for (const AudioFormatInfo& entry : kAudioFormats) {
    if (name == entry.name) return entry.format;
  }
  return std::nullopt;
}

const char* audio_extension(AudioFormat format) {
  return audio_format_info(format).extension;
}

int32_t audio_sample_rate(AudioFormat format) {
  return audio_format_info(format).sample_rate;
}

std::optional<RenderTarget> render_target_for(AudioFormat format, std::optional<Synth> synth) {
  if (audio_format_info(format).encoding == Encoding::kChipWrites) {
    if (synth == Synth::kSoundFont) return std::nullopt;
    return RenderTarget::kVgm;
  }
  return synth == Synth::kAdlib ? RenderTarget::kAdlib : RenderTarget::kSoundFont;
}

}  // namespace sngcut
