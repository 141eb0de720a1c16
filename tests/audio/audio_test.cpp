// --audio's pieces that need no synthesizer: its options, its formats, the SoundFont's search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_format.h"
#include "audio/soundfont_path.h"
#include "cli/options.h"

namespace sngcut {

namespace {

std::string parse(std::vector<const char*> args, Options* options) {
  args.insert(args.begin(), "sngcut");
  return parse_options(static_cast<int>(args.size()), args.data(), options);
}

TEST(AudioOptions, FormatsSettingsAndWhatTheyNeed) {
  const struct {
    std::vector<const char*> args;
    std::string problem;
  } cases[] = {
      {{"--audio=flac", "S"}, ""},
      {{"--audio", "opus", "--gm", "--loops=3", "S"}, ""},  // --audio converts as --midi does
      {{"--audio=wav", "--soundfont=F.sf2", "--fade=0", "S"}, ""},
      {{"--audio=aiff", "S"},
       "invalid argument 'aiff' for '--audio' (wav, flac, ogg, opus, mp3 or vgm)"},
      {{"--audio=wav", "--gs", "S"}, "option '--gs' needs --midi"},
      {{"--gm", "S"}, "option '--gm' needs --midi"},
      {{"--soundfont=F.sf2", "S"}, "option '--soundfont' needs --audio"},
      {{"--fade=3", "S"}, "option '--fade' needs --audio"},
      {{"--audio=wav", "--fade=31", "S"}, "invalid argument '31' for '--fade' (0 to 30)"},
      {{"--audio=wav", "--fade=-1", "S"}, "invalid argument '-1' for '--fade' (0 to 30)"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.args[0] + std::string(" ") + test.args[1]);
    Options options;
    EXPECT_EQ(parse(test.args, &options), test.problem);
  }
  Options options;
  ASSERT_EQ(parse({"--audio=mp3", "--fade=4", "--soundfont", "x.sf2", "S"}, &options), "");
  EXPECT_EQ(options.audio, AudioFormat::kMp3);
  EXPECT_EQ(options.fade_seconds, 4);
  EXPECT_EQ(options.soundfont, "x.sf2");
}

// Each format is found by its name, and its files end in it; only sound has a quality to set,
// and only a format whose quality sets something is lossy.
TEST(AudioFormats, EachIsFoundByItsNameAndItsFilesEndInIt) {
  for (const AudioFormatInfo& format : kAudioFormats) {
    SCOPED_TRACE(format.name);
    EXPECT_EQ(audio_format_named(format.name), format.format);
    EXPECT_EQ(audio_extension(format.format), "." + std::string(format.name));
    EXPECT_EQ(format.lossy, format.quality_reach > 0);
    if (format.encoding == Encoding::kChipWrites) {
      EXPECT_FALSE(format.lossy) << "the chip's writes are written as they are";
      EXPECT_EQ(render_target_for(format.format, std::nullopt), RenderTarget::kVgm);
    }
  }
}

TEST(SoundFontChoice, TheOptionThenTheEnvironmentThenDebiansFonts) {
  const auto none = [](const std::string&) { return false; };
  const auto only_tim = [](const std::string& path) {
    return path == "/usr/share/sounds/sf2/TimGM6mb.sf2";
  };
  // As the messages name them: the environment's says so.
  EXPECT_EQ(soundfont_named(choose_soundfont("a.sf2", "b.sf2", only_tim)), "a.sf2");
  EXPECT_EQ(soundfont_named(choose_soundfont("", "b.sf2", only_tim)),
            "b.sf2 (from SNGCUT_SOUNDFONT)");
  EXPECT_EQ(soundfont_named(choose_soundfont("", "", only_tim)),
            "/usr/share/sounds/sf2/TimGM6mb.sf2");
  EXPECT_EQ(soundfont_named(choose_soundfont("", nullptr, none)),
            "/usr/share/sounds/sf2/default-GM.sf2");
}

}  // namespace

}  // namespace sngcut
