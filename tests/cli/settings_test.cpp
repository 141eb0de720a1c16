// The options as each consumer takes them: the scanners', the audio workers', the songs' and
// the plans' settings, read from a parsed command line.
#include "cli/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "adlib/bank_fixture.h"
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

// The audio settings where they can be made, as a test takes them.
AudioSettings audio(const Options& options, const char* environment, Disk& disk) {
  std::string problem;
  const std::optional<AudioSettings> settings =
      audio_settings_for(options, environment, disk, &problem);
  EXPECT_TRUE(settings) << problem;
  return settings.value_or(AudioSettings{});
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
    const AudioSettings settings = audio(parsed(c.args), c.environment, disk);
    EXPECT_EQ(settings.soundfont.path, c.soundfont);
    EXPECT_EQ(settings.soundfont.from_environment, c.from_environment);
    EXPECT_EQ(settings.format, AudioFormat::kFlac);
  }
  const AudioSettings chosen = audio(parsed({"--audio=opus", "G.DAT"}), "", disk);
  EXPECT_EQ(chosen.format, AudioFormat::kOpus);
  EXPECT_EQ(chosen.fade_seconds, 10);
  // The defaults the page renders with, which it takes from the library.
  EXPECT_EQ(chosen.fade_seconds, kDefaultFadeSeconds);
  EXPECT_EQ(chosen.max_length_seconds, kDefaultMaxLengthSeconds);
  EXPECT_GE(chosen.threads, 1);
  EXPECT_LE(chosen.threads, 8) << "each worker holds a SoundFont";
  const AudioSettings given =
      audio(parsed({"--audio=wav", "--fade=3", "-T", "12", "G.DAT"}), "", disk);
  EXPECT_EQ(given.fade_seconds, 3);
  EXPECT_EQ(given.threads, 12);
}

// On the AdLib the bank is read where the settings are made, and the chip chosen there: --opl's,
// else OPL3 for a bank named NAME.OPL in any case (or holding four-operator timbres), else OPL2.
// A bank that can't be read leaves no settings, and says why, naming it.
TEST(Settings, TheAdlibTakesTheBankAndTheChipItSuits) {
  const std::vector<uint8_t> timbre = fixture::two_operator(0, {0x21, 0x10, 0xF1, 0x53, 0x00}, 0x06,
                                                            {0x31, 0x00, 0xF2, 0x74, 0x00});
  FakeDisk disk;
  for (const char* name : {"B.AD", "B.opl", "B.OPL", "OPL"}) {
    disk.add_file(name, fixture::timbre_bank({{0, 0, timbre}}));
  }
  const struct {
    std::vector<const char*> args;
    adlib::Chip chip;
  } cases[] = {
      {{"--audio=vgm", "--bank=B.AD", "G.DAT"}, adlib::Chip::kOpl2},
      {{"--audio=vgm", "--bank=B.opl", "G.DAT"}, adlib::Chip::kOpl3},
      {{"--audio=wav", "--synth=adlib", "--bank=B.OPL", "G.DAT"}, adlib::Chip::kOpl3},
      {{"--audio=vgm", "--bank=OPL", "G.DAT"}, adlib::Chip::kOpl2},
      {{"--audio=vgm", "--bank=B.OPL", "--opl=2", "G.DAT"}, adlib::Chip::kOpl2},
      {{"--audio=vgm", "--bank=B.AD", "--opl=3", "G.DAT"}, adlib::Chip::kOpl3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args[0]) + " " + c.args[1] + " " + c.args[2]);
    const AudioSettings settings = audio(parsed(c.args), "", disk);
    EXPECT_TRUE(plays_on_adlib(settings.target));
    ASSERT_NE(settings.bank, nullptr);
    EXPECT_EQ(settings.chip, c.chip);
  }
  std::string problem;
  EXPECT_FALSE(
      audio_settings_for(parsed({"--audio=vgm", "--bank=GONE.AD", "G.DAT"}), "", disk, &problem));
  EXPECT_NE(problem.find("GONE.AD"), std::string::npos) << problem;
}

// What renders the songs: a VGM file is the AdLib's writes, asked for or not; the AdLib's sound
// only where --synth asks for it.
TEST(Settings, TheAudioWorkersTakeTheRendererTheFormatAndSynthChoose) {
  FakeDisk disk;  // the AdLib's bank is read with its settings
  disk.add_file("G.AD", fixture::timbre_bank({{0, 0, fixture::two_operator(0, {}, 0, {})}}));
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
    EXPECT_EQ(audio(parsed(c.args), "", disk).target, c.target);
  }
}

}  // namespace

}  // namespace sngcut
