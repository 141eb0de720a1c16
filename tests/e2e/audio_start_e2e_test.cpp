// --audio's start, by the built binary: a command line that is refused says so before any
// SoundFont is looked at, and a SoundFont that is no regular file, or that the environment
// named, is said to be before FluidSynth opens it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "test_helpers.h"

namespace sngcut {

namespace fs = std::filesystem;

namespace {

#ifdef SNGCUT_AUDIO_BUILT
constexpr bool kAudioBuilt = true;
#else
constexpr bool kAudioBuilt = false;
#endif

class AudioStart : public testing::Test {
 protected:
  void SetUp() override {
    write_file(work_ / "GAME.DAT", read_file(SNGCUT_SAMPLE));
    write_file(work_ / "tree" / "GAME.DAT", read_file(SNGCUT_SAMPLE));
  }

  // Runs the tool with `args` in the work folder, through `timeout` where there is one: a
  // SoundFont that blocks its opener would otherwise hold the test for ever.
  Result sngcut(std::vector<std::string> args, const std::string& environment = "") {
    args.insert(args.begin(), SNGCUT_BINARY);
    if (!environment.empty()) args.insert(args.begin(), {"env", environment});
    if (on_path("timeout")) args.insert(args.begin(), {"timeout", "60"});
    SpawnSetting setting;
    setting.output_folder = scratch_.path();
    return run_in(work_, args, setting);
  }

  // The names below the work folder, to show that nothing was written.
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work_)) {
      names.push_back(fs::relative(entry.path(), work_).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TemporaryFolder scratch_{"sngcut-audio-start-output"};
  TemporaryFolder folder_{"sngcut-audio-start"};
  const fs::path work_ = folder_.path();
};

// Every refusal of the command line comes first, without the SoundFont's: it would take the
// workers' start (a second and hundreds of MB with a real SoundFont) to say it.
TEST_F(AudioStart, AUsageErrorIsSaidBeforeAnySoundFont) {
  const bool archives = sngcut({"--version"}).out.find("archives: yes") != std::string::npos;
  if (archives) {
    ASSERT_EQ(run_in(work_, {"tar", "cf", "GAME.TAR", "GAME.DAT"}).status, 0);
  }
  struct {
    std::vector<std::string> args;
    std::string err;
    bool needs_archives = false;
  } const cases[] = {
      {{"-r", "tree"},
       "sngcut: -r needs -o DIR: song files written into the folders searched would be found "
       "again\nTry 'sngcut --help'.\n"},
      {{"-r", "-o", "tree/songs", "tree"},
       "sngcut: the output folder 'tree/songs' is inside a folder being searched: its song files "
       "would be found again\nTry 'sngcut --help'.\n"},
      {{"-o", "GAME.DAT/songs", "tree/GAME.DAT"},
       "Error creating output file!\nsngcut: GAME.DAT/songs: Not a directory\n"},
      {{"GAME.TAR"},
       "sngcut: 'GAME.TAR' is an archive: its members' songs need -o DIR (or -n to list them; "
       "--raw searches its bytes as they are)\nTry 'sngcut --help'.\n",
       true},
  };
  const std::vector<std::string> before = names();
  for (const auto& c : cases) {
    if (c.needs_archives && !archives) continue;
    SCOPED_TRACE(c.args.back());
    for (const char* soundfont : {"--soundfont=missing.sf2", ""}) {
      std::vector<std::string> args = {"--audio=wav"};
      if (*soundfont != '\0') args.push_back(soundfont);
      args.insert(args.end(), c.args.begin(), c.args.end());
      // Unset, the environment's would be the one looked at.
      const Result result = sngcut(args, "SNGCUT_SOUNDFONT=missing-too.sf2");
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(names(), before);
    }
  }
}

// Only a regular file is handed to FluidSynth, which opens it by name: a pipe would keep it
// waiting for a writer for ever, and a folder or a device it would call no SoundFont.
TEST_F(AudioStart, ASoundFontThatIsNoRegularFileIsRefusedBeforeItIsOpened) {
  if (!kAudioBuilt) GTEST_SKIP() << "built without SNGCUT_AUDIO";
  ASSERT_EQ(mkfifo((work_ / "pipe.sf2").c_str(), 0644), 0);
  fs::create_directory(work_ / "folder.sf2");
  fs::create_symlink("pipe.sf2", work_ / "link.sf2");
  struct {
    std::string option;       // --soundfont's, or "" for the environment's
    std::string environment;  // SNGCUT_SOUNDFONT's
    std::string err;
  } const cases[] = {
      {"pipe.sf2", "", "sngcut: pipe.sf2: is not a regular file\n"},
      {"link.sf2", "", "sngcut: link.sf2: is not a regular file\n"},
      {"/dev/null", "", "sngcut: /dev/null: is not a regular file\n"},
      {"folder.sf2", "", "sngcut: folder.sf2: is a folder\n"},
      {"missing.sf2", "", "sngcut: missing.sf2: No such file or directory\n"},
      {"GAME.DAT/x.sf2", "", "sngcut: GAME.DAT/x.sf2: Not a directory\n"},
      // The command line shows no sign of the environment's SoundFont: its messages name it.
      {"", "missing.sf2",
       "sngcut: missing.sf2 (from SNGCUT_SOUNDFONT): No such file or directory\n"},
      {"", "pipe.sf2", "sngcut: pipe.sf2 (from SNGCUT_SOUNDFONT): is not a regular file\n"},
      {"", "GAME.DAT", "sngcut: GAME.DAT (from SNGCUT_SOUNDFONT): is not a SoundFont\n"},
      {"missing.sf2", "GAME.DAT", "sngcut: missing.sf2: No such file or directory\n"},
  };
  const std::vector<std::string> before = names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option + " " + c.environment);
    std::vector<std::string> args = {"--audio=wav", "GAME.DAT"};
    if (!c.option.empty()) args.insert(args.begin(), "--soundfont=" + c.option);
    const Result result =
        sngcut(args, c.environment.empty() ? "" : "SNGCUT_SOUNDFONT=" + c.environment);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(names(), before);
  }
}

}  // namespace

}  // namespace sngcut
