// The formats --audio writes: their names, file name endings and sample rates. All but VGM are
// sound; a VGM file holds the AdLib chip's register writes, which VGM players play.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sngcut {

enum class AudioFormat : uint8_t { kWav, kFlac, kOgg, kOpus, kMp3, kVgm };

// What plays the songs: FluidSynth with a SoundFont, General MIDI's instruments, or the AdLib
// chip as the game's driver played it, with the game's timbre bank.
enum class Synth : uint8_t { kSoundFont, kAdlib };

// The format `name` names ("wav", "flac", "ogg", "opus", "mp3", "vgm"); none for any other.
std::optional<AudioFormat> audio_format_named(const std::string& name);

// How the format's files end: ".wav", ...
const char* audio_extension(AudioFormat format);

// Frames a second: 44,100, but Opus, which takes 48,000 and no other rate of CD quality (and a
// VGM file's waits, counted in samples of 44,100).
int32_t audio_sample_rate(AudioFormat format);

}  // namespace sngcut
