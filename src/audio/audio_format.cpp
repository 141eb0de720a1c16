// The table of audio formats.
#include "audio/audio_format.h"

namespace sngcut {

namespace {

struct FormatName {
  AudioFormat format;
  const char* name;
};

constexpr FormatName kFormatNames[] = {
    {AudioFormat::kWav, "wav"},   {AudioFormat::kFlac, "flac"}, {AudioFormat::kOgg, "ogg"},
    {AudioFormat::kOpus, "opus"}, {AudioFormat::kMp3, "mp3"},   {AudioFormat::kVgm, "vgm"},
};

}  // namespace

std::optional<AudioFormat> audio_format_named(const std::string& name) {
  for (const FormatName& entry : kFormatNames) {
    if (name == entry.name) return entry.format;
  }
  return std::nullopt;
}

const char* audio_extension(AudioFormat format) {
  switch (format) {
    case AudioFormat::kWav:
      return ".wav";
    case AudioFormat::kFlac:
      return ".flac";
    case AudioFormat::kOgg:
      return ".ogg";
    case AudioFormat::kOpus:
      return ".opus";
    case AudioFormat::kMp3:
      return ".mp3";
    case AudioFormat::kVgm:
      return ".vgm";
  }
  return "";
}

int32_t audio_sample_rate(AudioFormat format) {
  return format == AudioFormat::kOpus ? 48000 : 44100;
}

}  // namespace sngcut
