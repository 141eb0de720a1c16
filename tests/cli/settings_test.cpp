// The options as each consumer takes them: the scanners', the audio workers' and the archive
// plan's settings, read from a parsed command line.
#include "cli/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/song_ending.h"
#include "fake_disk.h"

namespace sngcut {

namespace {

Options parsed(std::vector<const char*> args) {
  args.insert(args.begin(), "sngcut");
  Options options;
  EXPECT_EQ(parse_options(static_cast<int>(args.size()), args.data(), &options), "");
  return options;
}

TEST(Settings, TheScannersTakeTheMinimumTheMarkersAndTheThreads) {
  const ScanSettings classic = scan_settings_for(parsed({"G.DAT", "100"}));
  EXPECT_EQ(classic.minimum_length, 100);
  EXPECT_EQ(classic.markers, MarkerSet::kTimbFirst);
  EXPECT_EQ(classic.threads, 0);
  EXPECT_GT(classic.tuning.usable_cpus, 0) << "the process's CPUs, where the tuning names none";
  Options options = parsed({"-s", "7", "--all", "-T", "3", "G.DAT", "100"});
  options.tuning.usable_cpus = 5;
  options.tuning.parallel_minimum_size = 4096;
  const ScanSettings settings = scan_settings_for(options);
  EXPECT_EQ(settings.minimum_length, 7);
  EXPECT_EQ(settings.markers, MarkerSet::kAnyFirstChunk);
  EXPECT_EQ(settings.threads, 3);
  EXPECT_EQ(settings.tuning.usable_cpus, 5);
  EXPECT_EQ(settings.tuning.parallel_minimum_size, 4096);
}

// The SoundFont: the option's, else the environment's (which its messages then name), else the
// first of Debian's that is on the disk; a worker for each of -T's threads, or a few.
TEST(Settings, TheAudioWorkersTakeTheFormatTheFadeTheSoundFontAndTheThreads) {
  FakeDisk disk;
  disk.add_file("/usr/share/sounds/sf2/TimGM6mb.sf2", {0});
  const struct {
    std::vector<const char*> args;
    const char* environment;
    std::string soundfont;
    bool from_environment;
  } cases[] = {
      {{"--audio=flac", "--soundfont=a.sf2", "G.DAT"}, "b.sf2", "a.sf2", false},
      {{"--audio=flac", "G.DAT"}, "b.sf2", "b.sf2", true},
      {{"--audio=flac", "G.DAT"}, "", "/usr/share/sounds/sf2/TimGM6mb.sf2", false},
      {{"--audio=flac", "G.DAT"}, nullptr, "/usr/share/sounds/sf2/TimGM6mb.sf2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const AudioSettings settings = audio_settings_for(parsed(c.args), c.environment, disk);
    EXPECT_EQ(settings.soundfont.path, c.soundfont);
    EXPECT_EQ(settings.soundfont.from_environment, c.from_environment);
    EXPECT_EQ(settings.format, AudioFormat::kFlac);
  }
  const AudioSettings chosen = audio_settings_for(parsed({"--audio=opus", "G.DAT"}), "", disk);
  EXPECT_EQ(chosen.format, AudioFormat::kOpus);
  EXPECT_EQ(chosen.fade_seconds, 10);
  // The defaults the page renders with, which it takes from the library.
  EXPECT_EQ(chosen.fade_seconds, kDefaultFadeSeconds);
  EXPECT_EQ(chosen.max_length_seconds, kDefaultMaxLengthSeconds);
  EXPECT_GE(chosen.threads, 1);
  EXPECT_LE(chosen.threads, 8) << "each worker holds a SoundFont";
  const AudioSettings given =
      audio_settings_for(parsed({"--audio=wav", "--fade=3", "-T", "12", "G.DAT"}), "", disk);
  EXPECT_EQ(given.fade_seconds, 3);
  EXPECT_EQ(given.threads, 12);
}

// What renders the songs: a VGM file is the AdLib's writes, asked for or not; the AdLib's sound
// only where --synth asks for it.
TEST(Settings, TheAudioWorkersTakeTheRendererTheFormatAndSynthChoose) {
  FakeDisk disk;
  const struct {
    std::vector<const char*> args;
    RenderTarget target;
  } cases[] = {
      {{"--audio=wav", "G.DAT"}, RenderTarget::kSoundFont},
      {{"--audio=mp3", "--synth=soundfont", "G.DAT"}, RenderTarget::kSoundFont},
      {{"--audio=flac", "--synth=adlib", "--bank=G.AD", "G.DAT"}, RenderTarget::kAdlib},
      {{"--audio=vgm", "--bank=G.AD", "G.DAT"}, RenderTarget::kVgm},
      {{"--audio=vgm", "--synth=adlib", "--bank=G.AD", "G.DAT"}, RenderTarget::kVgm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args[0]) + " " + c.args[1]);
    EXPECT_EQ(audio_settings_for(parsed(c.args), "", disk).target, c.target);
  }
}

}  // namespace

}  // namespace sngcut
