// The writer's settings that the command line can't show alone: the longest render, cut and
// said, and the lossy formats' quality. Rendered through FluidSynth onto the in-memory disk.
#include "audio/audio_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fake_disk.h"
#include "test_helpers.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

const char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A song of notes for ever: an endless loop of two notes of 2 s.
std::optional<AudioSong> endless(int32_t fade_seconds) {
  fixture::SongSpec recipe;
  recipe.notes = {{0, 0, 60, 100, 240}, {240, 0, 64, 100, 240}, {240, 0, 67, 100, 240}};
  recipe.controllers = {{0, 0, 116, 0}, {2, 0, 117, 127}};
  const fixture::Bytes data = fixture::form_data(fixture::song(recipe));
  return audio_song(data.data(), data.size(), 2, fade_seconds);
}

class AudioWriterSettings : public testing::Test {
 protected:
  void SetUp() override {
#ifndef SNGCUT_AUDIO
    GTEST_SKIP() << "built without SNGCUT_AUDIO";
#endif
    if (!std::filesystem::exists(kSoundFont)) {
      if (in_ci()) FAIL() << kSoundFont << " is missing (Debian timgm6mb-soundfont)";
      GTEST_SKIP() << kSoundFont << " is missing (Debian timgm6mb-soundfont)";
    }
  }
  // Renders `song` as `name` with `settings`; what it came to.
  AudioOutcome render(AudioSettings settings, AudioSong song, const std::string& name) {
    settings.soundfont.path = kSoundFont;
    // FluidSynth loads it from the real disk; the writer looks at it first through this one.
    disk_.add_file(kSoundFont, {});
    std::string problem;
    std::unique_ptr<AudioWriter> writer = AudioWriter::start(disk_, settings, &problem);
    if (!writer) {
      ADD_FAILURE() << problem;
      return {};
    }
    song.name = name;
    song.sources = &sources_;
    song.source = "S";
    AudioOutcome outcome;
    EXPECT_FALSE(writer->add(std::move(song), [&](const AudioOutcome& done) {
      outcome = done;
      return Failure{};
    }));
    EXPECT_FALSE(writer->finish());
    return outcome;
  }

  FakeDisk disk_;
  SourceFiles sources_;
};

// The frames of a 16-bit stereo WAV that sngcut wrote: its data chunk's length, a quarter.
size_t wav_frames(const std::vector<uint8_t>& wav) {
  for (size_t at = 12; at + 8 <= wav.size();) {
    const size_t size =
        wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | size_t{wav[at + 7]} << 24;
    if (std::string(wav.begin() + at, wav.begin() + at + 4) == "data") return size / 4;
    at += 8 + size + (size & 1);
  }
  return 0;
}

TEST_F(AudioWriterSettings, ARenderPastTheLongestIsCutThereAndSaidToBe) {
  const struct {
    int32_t fade, longest;
    size_t frames;
    bool cut;
  } cases[] = {
      {2, 3, 3 * 44100, true},     // the passes (8 s) and the fade past 3 s
      {0, 5, 5 * 44100, true},     // no fade: cut at once
      {2, 60, 10 * 44100, false},  // two passes of 4 s, then the fade's 2 s
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.fade) + " s fade, cut at " + std::to_string(test.longest));
    AudioSettings settings;
    settings.fade_seconds = test.fade;
    settings.max_length_seconds = test.longest;
    std::optional<AudioSong> song = endless(test.fade);
    ASSERT_TRUE(song.has_value());
    const AudioOutcome outcome = render(settings, std::move(*song), "S000.wav");
    EXPECT_EQ(outcome.file, std::optional<std::string>("S000.wav"));
    EXPECT_EQ(outcome.cut, test.cut);
    const size_t frames = wav_frames(disk_.contents("S000.wav"));
    // The fade begins on a block of 64 frames, up to two blocks and a half-tick early.
    EXPECT_LE(frames, test.frames);
    EXPECT_GE(frames + (test.cut ? 0 : 2 * 64 + 44100 / 240), test.frames);
  }
}

TEST_F(AudioWriterSettings, TheLossyFormatsGrowWithTheQuality) {
  for (const AudioFormat format : {AudioFormat::kOgg, AudioFormat::kOpus, AudioFormat::kMp3}) {
    const std::string extension = audio_extension(format);
    SCOPED_TRACE(extension);
    std::map<int32_t, size_t> sizes;
    for (const int32_t quality : {0, 7, 10}) {
      AudioSettings settings;
      settings.format = format;
      settings.quality = quality;
      const std::string name = std::to_string(quality) + "." + extension;
      std::optional<AudioSong> song = endless(10);
      ASSERT_TRUE(song.has_value());
      ASSERT_TRUE(render(settings, std::move(*song), name).file.has_value());
      sizes[quality] = disk_.contents(name).size();
    }
    EXPECT_GT(sizes[7], sizes[0] * 3 / 2);
    EXPECT_GT(sizes[10], sizes[7]);
  }
}

// A WAV is a plain one (a 16-byte fmt chunk of PCM), unless --max-length lets it pass 4 GiB:
// then RF64, which ends as a WAV with the same samples where it stays below.
TEST_F(AudioWriterSettings, AWavIsPlainUnlessItMayPassFourGibibytes) {
  std::map<int32_t, std::vector<uint8_t>> files;
  for (const int32_t longest : {3600, 86400}) {
    AudioSettings settings;
    settings.max_length_seconds = longest;
    std::optional<AudioSong> song = endless(2);
    ASSERT_TRUE(song.has_value());
    const std::string name = std::to_string(longest) + ".wav";
    ASSERT_TRUE(render(settings, std::move(*song), name).file.has_value());
    files[longest] = disk_.contents(name);
  }
  const std::vector<uint8_t>& plain = files[3600];
  ASSERT_GT(plain.size(), 44u);
  EXPECT_EQ(std::string(plain.begin(), plain.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(plain.begin() + 8, plain.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(plain[16], 16);  // the fmt chunk's size: plain PCM, not the extensible form
  EXPECT_EQ(plain[20], 1);   // PCM
  const std::vector<uint8_t>& long_one = files[86400];
  EXPECT_EQ(std::string(long_one.begin(), long_one.begin() + 4), "RIFF") << "downgraded from RF64";
  EXPECT_EQ(wav_frames(long_one), wav_frames(plain));
  EXPECT_TRUE(std::equal(plain.end() - 4 * 1000, plain.end(), long_one.end() - 4 * 1000));
}

}  // namespace

}  // namespace sngcut
