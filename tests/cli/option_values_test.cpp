// Tests of the options' values: each checked against its range or choices, and said when wrong.
#include "cli/option_values.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "audio/audio_format.h"
#include "cli/options.h"

namespace sngcut {

namespace {

std::string parse(std::vector<const char*> args, Options* options) {
  args.insert(args.begin(), "sngcut");
  return parse_options(static_cast<int>(args.size()), args.data(), options);
}

// A value out of range, or not among the few taken, is refused with what is taken.
TEST(OptionValues, ABadValueIsRefusedWithItsRangeOrChoices) {
  struct {
    std::vector<const char*> args;
    std::string problem;
  } const cases[] = {
      {{"--audio=wav", "--fade=31", "S"}, "invalid argument '31' for '--fade' (0 to 30)"},
      {{"-m", "--loops=200", "S"}, "invalid argument '200' for '--loops' (1 to 127)"},
      {{"-s", "99999999999", "S"},
       "invalid minimum size '99999999999' (-2147483648 to 2147483647)"},
      {{"-s99999999999", "S"}, "invalid minimum size '99999999999' (-2147483648 to 2147483647)"},
      {{"--audio=wave", "S"},
       "invalid argument 'wave' for '--audio' (wav, flac, ogg, opus, mp3 or vgm)"},
      {{"--audio", "WAV", "S"},
       "invalid argument 'WAV' for '--audio' (wav, flac, ogg, opus, mp3 or vgm)"},
      {{"--audio=wav", "--quality=11", "S"}, "invalid argument '11' for '--quality' (0 to 10)"},
      {{"--audio=wav", "--qual=-1", "S"}, "invalid argument '-1' for '--quality' (0 to 10)"},
      {{"--audio=ogg", "--max-length=0", "S"},
       "invalid argument '0' for '--max-length' (1 to 86400)"},
      {{"--audio=ogg", "--max-length", "86401", "S"},
       "invalid argument '86401' for '--max-length' (1 to 86400)"},
      {{"--audio=ogg", "--max-length=1h", "S"},
       "invalid argument '1h' for '--max-length' (1 to 86400)"},
      {{"--audio=ogg", "--max-length=99999999999999999999", "S"},
       "invalid argument '99999999999999999999' for '--max-length' (1 to 86400)"},
      {{"-T", "65", "S"}, "invalid thread count '65' (0 to 64)"},
      {{"--audio=ogg", "--quality", "S"}, "invalid argument 'S' for '--quality' (0 to 10)"},
      {{"--audio=ogg", "--quality"}, "option '--quality' needs a number"},
      {{"--audio=ogg", "--max-length="}, "option '--max-length' needs a number of seconds"},
      {{"--songs=", "S"}, "option '--songs' needs a list"},
      {{"--songs=3-1", "S"}, "invalid song list '3-1': the range 3-1 runs backwards"},
      {{"--songs", "0,,2", "S"}, "invalid song list '0,,2': an empty item between commas"},
      {{"--songs=1,x", "S"}, "invalid song list '1,x': 'x' is no song number or range"},
      {{"--no-clobber=1", "S"}, "option '--no-clobber' doesn't allow an argument"},
      {{"--no", "S"}, "option '--no' is ambiguous; possibilities: '--no-clobber' '--no-progress'"},
      {{"--q", "S"}, "option '--q' is ambiguous; possibilities: '--quality' '--quiet'"},
  };
  for (const auto& c : cases) {
    Options options;
    EXPECT_EQ(parse(c.args, &options), c.problem) << c.args[0] << ' ' << c.args[1];
  }
}

// --quality and --max-length are --audio's settings: they need it, as --fade does.
TEST(OptionValues, TheAudioSettingsNeedAudio) {
  for (const char* setting : {"--quality=3", "--max-length=60", "--fade=2", "--soundfont=F"}) {
    const std::string name = std::string(setting).substr(0, std::string(setting).find('='));
    Options options;
    EXPECT_EQ(parse({setting, "S"}, &options), "option '" + name + "' needs --audio");
    Options with_audio;
    EXPECT_EQ(parse({"S", setting, "--audio=flac"}, &with_audio), "") << setting;
  }
}

TEST(OptionValues, TheNewOptionsSetTheirFieldsAndKeepTheirDefaults) {
  Options defaults;
  ASSERT_EQ(parse({"S"}, &defaults), "");
  EXPECT_EQ(defaults.audio_quality, 7);
  EXPECT_EQ(defaults.max_length_seconds, 3600);
  EXPECT_FALSE(defaults.no_clobber);
  EXPECT_TRUE(defaults.songs.ranges.empty());
  for (const uint64_t n : {0u, 1u, 999u}) EXPECT_TRUE(wants_song(defaults, n)) << n;

  Options set;
  ASSERT_EQ(parse({"--audio=mp3", "--quality=0", "--max-length", "86400", "--no-cl",
                   "--songs=5,0-2", "S"},
                  &set),
            "");
  EXPECT_EQ(set.audio_quality, 0);
  EXPECT_EQ(set.max_length_seconds, 86400);
  EXPECT_TRUE(set.no_clobber);
  std::vector<uint64_t> wanted;
  for (uint64_t n = 0; n < 8; ++n) {
    if (wants_song(set, n)) wanted.push_back(n);
  }
  EXPECT_EQ(wanted, (std::vector<uint64_t>{0, 1, 2, 5}));

  Options bounds;
  ASSERT_EQ(parse({"--audio=ogg", "--quality=10", "--max-length=0001", "S"}, &bounds), "");
  EXPECT_EQ(bounds.audio_quality, 10);
  EXPECT_EQ(bounds.max_length_seconds, 1);
}

// The choices the completion offers and the messages list are the formats --audio takes.
TEST(OptionValues, TheAudioChoicesAreTheFormats) {
  const std::string choices = kAudioFormatChoices;
  std::set<AudioFormat> formats;
  for (size_t start = 0; start < choices.size();) {
    const size_t end = std::min(choices.find(' ', start), choices.size());
    const std::string name = choices.substr(start, end - start);
    const auto format = audio_format_named(name);
    ASSERT_TRUE(format.has_value()) << name;
    formats.insert(*format);
    start = end + 1;
  }
  EXPECT_EQ(formats.size(), 6u) << "every format once: " << choices;
}

}  // namespace

}  // namespace sngcut
