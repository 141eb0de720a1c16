// Tests of reading the command line into options.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_format.h"

namespace sngcut {

namespace {

TEST(ParseMinimum, ReadsTextTheWayTheToolAlwaysHas) {
  struct {
    const char* text;
    int32_t expected;
  } const cases[] = {
      {"300", 300},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-1", -1},
      {"+42", 42},
      {" \t\n\v\f\r7", 7},
      {"- 5", 0},
      {"--5", 0},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MIN},
      {"4294967297", 1},
      {"-2147483648", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_minimum(c.text), c.expected) << '"' << c.text << '"';
}

// -T and --threads: a whole number from 0 (the automatic choice) to 64.
TEST(ParseOptions, ReadsTheNumberOfThreads) {
  struct {
    std::vector<const char*> args;
    int32_t threads;
  } const cases[] = {
      {{"G.DAT"}, 0},
      {{"-T1", "G.DAT"}, 1},
      {{"-T", "8", "G.DAT"}, 8},
      {{"-nT4", "G.DAT"}, 4},
      {{"--threads=0", "G.DAT"}, 0},
      {{"--thr", "64", "G.DAT"}, 64},
      {{"G.DAT", "-T", "2"}, 2},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"sngcut"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options options;
    EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), &options), "") << c.args[0];
    EXPECT_EQ(options.threads, c.threads) << c.args[0];
    EXPECT_EQ(options.sources, std::vector<std::string>{"G.DAT"}) << c.args[0];
  }
}

// What each argument list sets, or what is wrong with it.
TEST(ParseOptions, ReadsOptionsThenOperands) {
  struct Case {
    std::vector<const char*> args;
    std::string problem;
    std::string output_folder;
    std::vector<std::string> sources;
    int32_t minimum;
    bool list, quiet, midi, all;
  };
  const Case cases[] = {
      {{}, "", "", {}, 0, false, false, false, false},
      {{"G.DAT"}, "", "", {"G.DAT"}, 0, false, false, false, false},
      {{"G.DAT", "300"}, "", "", {"G.DAT"}, 300, false, false, false, false},
      {{"G.DAT", "+300"}, "", "", {"G.DAT"}, 300, false, false, false, false},
      {{"G.DAT", "4294967297"}, "", "", {"G.DAT"}, 1, false, false, false, false},  // as always
                                                                                    // read
      {{"G.DAT", "300", "x"}, "", "", {"G.DAT", "300", "x"}, 0, false, false, false, false},
      {{"A.DAT", "B.DAT"}, "", "", {"A.DAT", "B.DAT"}, 0, false, false, false, false},
      {{"G.DAT", "12abc"}, "", "", {"G.DAT", "12abc"}, 0, false, false, false, false},
      {{"G.DAT", " 12"}, "", "", {"G.DAT", " 12"}, 0, false, false, false, false},
      {{"A", "MISSING", "C"}, "", "", {"A", "MISSING", "C"}, 0, false, false, false, false},
      {{"-s", "300", "G.DAT"}, "", "", {"G.DAT"}, 300, false, false, false, false},
      {{"--min-size=-1", "G.DAT", "300"}, "", "", {"G.DAT", "300"}, -1, false, false, false, false},
      {{"-s2147483647", "G.DAT"}, "", "", {"G.DAT"}, INT32_MAX, false, false, false, false},
      {{"-s", "-2147483648", "G.DAT"}, "", "", {"G.DAT"}, INT32_MIN, false, false, false, false},
      {{"-s", "0000000000007", "G"}, "", "", {"G"}, 7, false, false, false, false},
      {{"-s", "abc", "G.DAT"},
       "invalid minimum size 'abc' (-2147483648 to 2147483647)",
       "",
       {},
       0,
       false,
       false,
       false,
       false},
      {{"-s", "12k", "G.DAT"},
       "invalid minimum size '12k' (-2147483648 to 2147483647)",
       "",
       {},
       0,
       false,
       false,
       false,
       false},
      {{"-s", "2147483648"},
       "invalid minimum size '2147483648' (-2147483648 to 2147483647)",
       "",
       {},
       0,
       false,
       false,
       false,
       false},
      {{"--min-size"}, "option '--min-size' needs a number", "", {}, 0, false, false, false, false},
      {{"--mi", "G.DAT"},
       "option '--mi' is ambiguous; possibilities: '--midi' '--min-size'",
       "",
       {},
       0,
       false,
       false,
       false,
       false},
      {{"--mid", "G.DAT"}, "", "", {"G.DAT"}, 0, false, false, true, false},
      {{"-nqm", "G.DAT"}, "", "", {"G.DAT"}, 0, true, true, true, false},
      {{"--list", "--quiet", "--midi", "G.DAT"}, "", "", {"G.DAT"}, 0, true, true, true, false},
      {{"-oout", "G.DAT"}, "", "out", {"G.DAT"}, 0, false, false, false, false},
      {{"-o", "out", "G.DAT"}, "", "out", {"G.DAT"}, 0, false, false, false, false},
      {{"--output-dir=a/b", "G.DAT"}, "", "a/b", {"G.DAT"}, 0, false, false, false, false},
      {{"--output-dir", "a", "G.DAT"}, "", "a", {"G.DAT"}, 0, false, false, false, false},
      {{"--", "-n"}, "", "", {"-n"}, 0, false, false, false, false},
      {{"-", "-n"}, "", "", {"-"}, 0, true, false, false, false},
      {{"G.DAT", "-n"}, "", "", {"G.DAT"}, 0, true, false, false, false},
      {{"G.DAT", "--list"}, "", "", {"G.DAT"}, 0, true, false, false, false},
      {{"G.DAT", "-o", "out"}, "", "out", {"G.DAT"}, 0, false, false, false, false},
      {{"G.DAT", "-5"}, "", "", {"G.DAT"}, -5, false, false, false, false},
      {{"G.DAT", "300", "--midi"}, "", "", {"G.DAT"}, 300, false, false, true, false},
      {{"--lis", "--qui", "--out=o", "G.DAT"}, "", "o", {"G.DAT"}, 0, true, true, false, false},
      {{"--", "--list", "-q"}, "", "", {"--list", "-q"}, 0, false, false, false, false},
      {{"-x"}, "unknown option '-x'", "", {}, 0, false, false, false, false},
      {{"--lists"}, "unknown option '--lists'", "", {}, 0, false, false, false, false},
      {{"G.DAT", "-o"}, "option '-o' needs a folder", "", {}, 0, false, false, false, false},
      {{"--quiet=1"},
       "option '--quiet' doesn't allow an argument",
       "",
       {},
       0,
       false,
       false,
       false,
       false},
      {{"-o"}, "option '-o' needs a folder", "", {}, 0, false, false, false, false},
      {{"--output-dir="},
       "option '--output-dir' needs a folder",
       "",
       {},
       0,
       false,
       false,
       false,
       false},
      {{"-nqma", "G.DAT"}, "", "", {"G.DAT"}, 0, true, true, true, true},
      {{"--list", "--quiet", "--midi", "--all", "G.DAT"},
       "",
       "",
       {"G.DAT"},
       0,
       true,
       true,
       true,
       true},
      {{"G.DAT", "--al"}, "", "", {"G.DAT"}, 0, false, false, false, true},
      {{"-T"}, "option '-T' needs a number of threads", "", {}, 0, false, false, false, false},
      {{"-Tx", "G.DAT"},
       "invalid thread count 'x' (0 to 64)",
       "",
       {},
       0,
       false,
       false,
       false,
       false},
      {{"--threads=-1"},
       "invalid thread count '-1' (0 to 64)",
       "",
       {},
       0,
       false,
       false,
       false,
       false},
      {{"-T", "65"}, "invalid thread count '65' (0 to 64)", "", {}, 0, false, false, false, false},
      {{"--threads= 4"},
       "invalid thread count ' 4' (0 to 64)",
       "",
       {},
       0,
       false,
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"sngcut"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options options;
    const std::string problem = parse_options(static_cast<int>(argv.size()), argv.data(), &options);
    const std::string context = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(problem, c.problem) << context;
    if (!problem.empty()) continue;
    EXPECT_EQ(options.output_folder, c.output_folder) << context;
    EXPECT_EQ(options.sources, c.sources) << context;
    EXPECT_EQ(options.minimum, c.minimum) << context;
    EXPECT_EQ(options.list, c.list) << context;
    EXPECT_EQ(options.quiet, c.quiet) << context;
    EXPECT_EQ(options.midi, c.midi) << context;
    EXPECT_EQ(options.all, c.all) << context;
  }
}

// The messages of mistakes, worded as glibc's getopt_long words them where it has one.
TEST(ParseOptions, WordsMistakesAsGetoptLongDoes) {
  struct {
    std::vector<const char*> args;
    std::string problem;
  } const cases[] = {
      {{"--m", "G.DAT"},
       "option '--m' is ambiguous; possibilities: '--max-length' '--midi' '--min-size'"},
      {{"--mi=3", "G.DAT"}, "option '--mi=3' is ambiguous; possibilities: '--midi' '--min-size'"},
      {{"G.DAT", "--l"}, "option '--l' is ambiguous; possibilities: '--list' '--loops'"},
      {{"--json=1", "G.DAT"}, "option '--json' doesn't allow an argument"},
      {{"--js=", "G.DAT"}, "option '--json' doesn't allow an argument"},
      {{"G.DAT", "--list=yes"}, "option '--list' doesn't allow an argument"},
      {{"--bogus=1"}, "unknown option '--bogus=1'"},
      {{"-T", "65", "G.DAT"}, "invalid thread count '65' (0 to 64)"},
      {{"--threads=1000", "G.DAT"}, "invalid thread count '1000' (0 to 64)"},
      {{"-m", "--gm", "--gs", "G.DAT"}, "options '--gm' and '--gs' exclude each other"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"sngcut"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options options;
    EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), &options), c.problem)
        << c.args[0];
  }
}

// The MIDI conversion's options, which do nothing without --midi and so need it.
TEST(ParseOptions, ReadsTheMidiConversionsOptions) {
  constexpr auto kGm = Mt32Conversion::to_general_midi;
  constexpr auto kGs = Mt32Conversion::to_roland_gs;
  struct Case {
    std::vector<const char*> args;
    std::string problem;
    std::optional<Mt32Conversion> instruments;
    uint8_t loops;
  };
  const Case cases[] = {
      {{"-m", "G.DAT"}, "", std::nullopt, 0},
      {{"-m", "--gm", "G.DAT"}, "", kGm, 0},
      {{"G.DAT", "--gs", "--midi"}, "", kGs, 0},
      {{"--gm", "--gm", "-m", "G.DAT"}, "", kGm, 0},
      {{"-m", "--loops=2", "G.DAT"}, "", std::nullopt, 2},
      {{"-m", "--loops", "127", "--gs", "G.DAT"}, "", kGs, 127},
      {{"-m", "--loo=1", "G.DAT"}, "", std::nullopt, 1},
      {{"-m", "--loops", "007", "G.DAT"}, "", std::nullopt, 7},
      {{"-nm", "--gm", "G.DAT"}, "", kGm, 0},
      {{"--gm", "G.DAT"}, "option '--gm' needs --midi", std::nullopt, 0},
      {{"G.DAT", "--gs"}, "option '--gs' needs --midi", std::nullopt, 0},
      {{"--loops=3", "G.DAT"}, "option '--loops' needs --midi", std::nullopt, 0},
      {{"-m", "--gm", "--gs", "G.DAT"},
       "options '--gm' and '--gs' exclude each other",
       std::nullopt,
       0},
      {{"--gs", "--gm", "-m"}, "options '--gs' and '--gm' exclude each other", std::nullopt, 0},
      {{"-m", "--g", "G.DAT"},
       "option '--g' is ambiguous; possibilities: '--gm' '--gs'",
       std::nullopt,
       0},
      {{"-m", "--gm=1", "G.DAT"}, "option '--gm' doesn't allow an argument", std::nullopt, 0},
      {{"-m", "--loops", "G.DAT"},
       "invalid argument 'G.DAT' for '--loops' (1 to 127)",
       std::nullopt,
       0},
      {{"-m", "--loops"}, "option '--loops' needs a number", std::nullopt, 0},
      {{"-m", "--loops=0"}, "invalid argument '0' for '--loops' (1 to 127)", std::nullopt, 0},
      {{"-m", "--loops=128"}, "invalid argument '128' for '--loops' (1 to 127)", std::nullopt, 0},
      {{"-m", "--loops=-1"}, "invalid argument '-1' for '--loops' (1 to 127)", std::nullopt, 0},
      {{"-m", "--loops=2x"}, "invalid argument '2x' for '--loops' (1 to 127)", std::nullopt, 0},
      {{"-m", "--loops=0002", "G.DAT"}, "", std::nullopt, 2},
      {{"-m", "--loops=99999999999"},
       "invalid argument '99999999999' for '--loops' (1 to 127)",
       std::nullopt,
       0},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"sngcut"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options options;
    const std::string problem = parse_options(static_cast<int>(argv.size()), argv.data(), &options);
    const std::string context = c.args[0] + std::string(" ") + c.args[1];
    EXPECT_EQ(problem, c.problem) << context;
    if (!problem.empty()) continue;
    EXPECT_EQ(options.midi_conversion.instruments, c.instruments) << context;
    EXPECT_EQ(options.midi_conversion.loops, c.loops) << context;
  }
}

// What the options need of each other is checked on what the command line came to: the last
// value given to an option is the one that counts, and of several options missing what they
// need, the one given last is named.
TEST(ParseOptions, ChecksWhatOptionsNeedOnWhatTheyCameTo) {
  struct {
    std::vector<const char*> args;
    std::string problem;
  } const cases[] = {
      {{"--gm", "--loops=3", "--audio=wav"}, ""},  // --audio plays them too
      {{"--audio=ogg", "--intro-loop"}, ""},
      {{"--audio=vgm", "--opl=3", "--bank=X.AD"}, ""},
      {{"--synth=adlib", "--synth=soundfont", "--audio=wav"}, ""},
      {{"--fade=3", "--soundfont=F.sf2"}, "option '--soundfont' needs --audio"},
      {{"--soundfont=F.sf2", "--fade=3"}, "option '--fade' needs --audio"},
      {{"--gm", "--fade=3"}, "option '--gm' needs --midi"},
      {{"--audio=wav", "--opl=3"}, "option '--opl' needs --synth=adlib"},
      {{"--audio=vgm", "--audio=wav", "--bank=X.AD"}, "option '--bank' needs --synth=adlib"},
      {{"--synth=adlib", "--audio=vgm"},
       "option '--audio=vgm' needs --bank=FILE, the game's timbre bank (*.AD, *.OPL)"},
      {{"--synth=soundfont", "--audio=vgm", "--bank=X.AD"},
       "options '--audio=vgm' and '--synth=soundfont' exclude each other: a VGM file holds the "
       "AdLib chip's writes"},
      {{"--audio=vgm", "--intro-loop", "--bank=X.AD"},
       "option '--intro-loop' marks loops in wav, flac, ogg and opus files, not vgm"},
      {{"--intro-loop", "--audio=mp3"},
       "option '--intro-loop' marks loops in wav, flac, ogg and opus files, not mp3"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"sngcut"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back("G.DAT");
    Options options;
    EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), &options), c.problem)
        << c.args[0] << " " << c.args[1];
  }
}

// The table's relations of --audio, --synth and --bank say on the command line what
// render_target_for() decides for the run: every format with every --synth, with and without a
// bank, is taken exactly where a renderer plays it and the bank is the AdLib's.
TEST(ParseOptions, TakesTheAdlibsSettingsWhereTheRunPlaysOnTheAdlib) {
  for (const AudioFormatInfo& format : kAudioFormats) {
    for (const std::optional<Synth> synth :
         {std::optional<Synth>(), std::optional<Synth>(Synth::kSoundFont),
          std::optional<Synth>(Synth::kAdlib)}) {
      const std::optional<RenderTarget> target = render_target_for(format.format, synth);
      for (const bool bank : {false, true}) {
        const std::string audio = std::string("--audio=") + format.name;
        std::vector<const char*> argv{"sngcut", audio.c_str()};
        if (synth) argv.push_back(*synth == Synth::kAdlib ? "--synth=adlib" : "--synth=soundfont");
        if (bank) argv.push_back("--bank=X.AD");
        argv.push_back("G.DAT");
        Options options;
        const bool taken =
            parse_options(static_cast<int>(argv.size()), argv.data(), &options).empty();
        EXPECT_EQ(taken, target.has_value() && plays_on_adlib(*target) == bank)
            << audio << " " << (synth ? argv[2] : "") << (bank ? " --bank" : "");
      }
    }
  }
}

}  // namespace

}  // namespace sngcut
