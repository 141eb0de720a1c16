// The formats --audio writes, in one table: their names, file name endings, sample rates and
// how each is encoded; and what renders a run's songs into them. All but VGM are sound; a VGM
// file holds the AdLib chip's register writes, which VGM players play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sngcut {

enum class AudioFormat : uint8_t { kWav, kFlac, kOgg, kOpus, kMp3, kVgm };

// What plays the songs: FluidSynth with a SoundFont, General MIDI's instruments, or the AdLib
// chip as the game's driver played it, with the game's timbre bank.
enum class Synth : uint8_t { kSoundFont, kAdlib };

// How a format's sound is put into its file: libsndfile's container and encoding, or none, where
// the file is the chip's writes as the VGM renderer logs them.
enum class Encoding : uint8_t { kWavPcm16, kFlacPcm16, kOggVorbis, kOggOpus, kMp3, kChipWrites };

// Where a file marks the loop of --intro-loop: a WAV's smpl chunk, Vorbis comments, or nowhere.
enum class LoopMark : uint8_t { kNone, kSmplChunk, kVorbisComments };

struct AudioFormatInfo {
  AudioFormat format;
  const char* name;       // --audio's word for it
  const char* extension;  // how its files end: ".wav", ...
  // Frames a second: 44,100, but Opus, which takes 48,000 and no other rate of CD quality (and a
  // VGM file's waits, counted in samples of 44,100).
  int32_t sample_rate;
  Encoding encoding;
  bool lossy;
  // Of a lossy format, how far --quality's 0 to 10 reach into libsndfile's compression levels
  // (from 0, the best heard, to 1).
  double quality_reach;
  LoopMark loop_mark;
};

// In AudioFormat's order. Vorbis takes 1 - level as its own quality, so 7 is oggenc's -q 7;
// LAME's VBR scale is as wide. libsndfile spreads Opus over 6 to 250 kbit/s a channel, whose top
// half no one hears: 10 is 232 kbit/s in stereo, 7 about 166.
inline constexpr AudioFormatInfo kAudioFormats[] = {
    {AudioFormat::kWav, "wav", ".wav", 44100, Encoding::kWavPcm16, false, 0, LoopMark::kSmplChunk},
    {AudioFormat::kFlac, "flac", ".flac", 44100, Encoding::kFlacPcm16, false, 0,
     LoopMark::kVorbisComments},
    {AudioFormat::kOgg, "ogg", ".ogg", 44100, Encoding::kOggVorbis, true, 1.0,
     LoopMark::kVorbisComments},
    {AudioFormat::kOpus, "opus", ".opus", 48000, Encoding::kOggOpus, true, 0.45,
     LoopMark::kVorbisComments},
    // An MP3's frames don't begin where its samples do: no loop is marked.
    {AudioFormat::kMp3, "mp3", ".mp3", 44100, Encoding::kMp3, true, 1.0, LoopMark::kNone},
    // A VGM file has a loop of its own, which is the chip's.
    {AudioFormat::kVgm, "vgm", ".vgm", 44100, Encoding::kChipWrites, false, 0, LoopMark::kNone},
};

// Every format's name in the table's order, a space between two: --audio's choices, made from
// the table when the program is compiled (the table of options points at them).
constexpr size_t audio_format_names_length() {
  size_t length = 0;
  for (const AudioFormatInfo& entry : kAudioFormats) {
    for (const char* c = entry.name; *c != 0; ++c) ++length;
    ++length;  // the space after it, or the last one's terminating zero
  }
  return length;
}

struct AudioFormatNames {
  char text[audio_format_names_length()];
};

constexpr AudioFormatNames audio_format_names_made() {
  AudioFormatNames names{};
  size_t at = 0;
  for (const AudioFormatInfo& entry : kAudioFormats) {
    if (at > 0) names.text[at++] = ' ';
    for (const char* c = entry.name; *c != 0; ++c) names.text[at++] = *c;
  }
  return names;
}

inline constexpr AudioFormatNames kAudioFormatNames = audio_format_names_made();

constexpr bool in_format_order() {
  for (size_t i = 0; i < sizeof kAudioFormats / sizeof kAudioFormats[0]; ++i) {
    if (static_cast<size_t>(kAudioFormats[i].format) != i) return false;
  }
  return true;
}
static_assert(in_format_order(), "the table is looked up by AudioFormat");

// The format's row of the table.
const AudioFormatInfo& audio_format_info(AudioFormat format);

// The format `name` names ("wav", "flac", "ogg", "opus", "mp3", "vgm"); none for any other.
std::optional<AudioFormat> audio_format_named(const std::string& name);

// How the format's files end: ".wav", ...
const char* audio_extension(AudioFormat format);

int32_t audio_sample_rate(AudioFormat format);

// What renders a run's songs: FluidSynth or the AdLib chip, their sound encoded into the format,
// or the chip's register writes logged as a VGM file.
enum class RenderTarget : uint8_t { kSoundFont, kAdlib, kVgm };

// What renders --audio=FORMAT with --synth=NAME where one is given, the SoundFont where none is:
// a VGM file is the AdLib's writes, which takes the AdLib unasked, and none where the SoundFont
// is asked for with it (the two exclude each other).
std::optional<RenderTarget> render_target_for(AudioFormat format, std::optional<Synth> synth);

// Whether the driver's model plays the songs: the AdLib's sound, or its writes.
inline bool plays_on_adlib(RenderTarget target) {
  return target != RenderTarget::kSoundFont;
}

}  // namespace sngcut
