// Runs the built sngcut as a user would, in a temporary folder, and has WildMIDI read its files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "command_run.h"
#include "readme_examples.h"
#include "smf_reader.h"
#include "test_helpers.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace fs = std::filesystem;
using fixture::Bytes;

namespace {

// The tool as the tests run it: the binary built beside them, or, with SNGCUT_EXE (and
// SNGCUT_RUNNER, such as wine) in the environment, a Windows build.
const char* windows_build() {
  const char* exe = std::getenv("SNGCUT_EXE");
  return exe != nullptr && *exe != '\0' ? exe : nullptr;
}

std::vector<std::string> command(std::vector<std::string> args) {
  if (windows_build() == nullptr) {
    args.insert(args.begin(), SNGCUT_BINARY);
    return args;
  }
  args.insert(args.begin(), windows_build());
  const char* runner = std::getenv("SNGCUT_RUNNER");
  if (runner != nullptr && *runner != '\0') args.insert(args.begin(), runner);
  return args;
}

// A failure's two lines: the classic message, then "sngcut: FILE: reason". Windows words its
// reasons its own way, so a Windows build's is only checked to be there.
std::string failure_message(const std::string& classic, const std::string& file,
                            const std::string& posix_reason);

// What only a POSIX build does: signals, pipes, terminals, file size limits.
#define SKIP_FOR_WINDOWS_BUILD() \
  if (windows_build() != nullptr) GTEST_SKIP() << "POSIX only: not for " << windows_build()

std::string failure_message(const std::string& classic, const std::string& file,
                            const std::string& posix_reason) {
  return classic + "sngcut: " + file + ": " + posix_reason + "\n";
}

// Whether `err` is the failure message `expected` from failure_message().
testing::AssertionResult is_failure_message(const std::string& err, const std::string& expected) {
  if (windows_build() == nullptr) {
    if (err == expected) return testing::AssertionSuccess();
  } else {
    const size_t reason = expected.rfind(": ");
    if (err.compare(0, reason + 2, expected, 0, reason + 2) == 0 && err.size() > reason + 3 &&
        err.back() == '\n') {
      return testing::AssertionSuccess();
    }
  }
  return testing::AssertionFailure() << "got \"" << err << "\", not \"" << expected << "\"";
}

Result sngcut(const fs::path& folder, std::vector<std::string> args) {
  return run_in(folder, command(args));
}

// Waits up to five seconds for `path` to appear.
bool appears(const fs::path& path) {
  for (int tries = 0; tries < 500; ++tries) {
    if (fs::exists(path)) return true;
    usleep(10000);
  }
  return false;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::string report(int64_t marker, uint32_t length) {
  return report_line(marker, length);
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override { fs::create_directory(work_); }

  TemporaryFolder folder_{"sngcut-e2e"};
  const fs::path root_ = folder_.path();
  const fs::path work_ = root_ / "work";
};

// Three songs hidden in random bytes: an odd length, one over 64 KiB, and a plain one.
fixture::Blob game_data() {
  fixture::SongSpec plain;
  fixture::Blob blob(99);
  blob.filler(5000).song(fixture::song_of_length(1001, 2)).filler(3000);
  blob.song(fixture::song_of_length(70000, 4)).filler(10).song(fixture::song(plain)).filler(77);
  return blob;
}

TEST_F(EndToEnd, ExtractsEverySongNextToTheSource) {
  const fixture::Blob blob = game_data();
  fs::create_directory(work_ / "data");
  write_file(work_ / "data" / "GAMEDATA.BIN", blob.data());
  const Result result = sngcut(work_, {"data/GAMEDATA.BIN"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const uint32_t third_length = static_cast<uint32_t>(fixture::song({}).size() - 8);
  EXPECT_EQ(result.out, report(blob.markers()[0], 1001) + report(blob.markers()[1], 70000) +
                            report(blob.markers()[2], third_length));
  EXPECT_EQ(names_in(work_ / "data"), (std::set<std::string>{"GAMEDATA.BIN", "GAMED000.xmi",
                                                             "GAMED001.xmi", "GAMED002.xmi"}));
  EXPECT_EQ(read_file(work_ / "data" / "GAMED002.xmi"), fixture::standalone_xmi(fixture::song({})));
  EXPECT_EQ(read_file(work_ / "data" / "GAMEDATA.BIN"), blob.data());
}

// --all: songs of each first chunk, numbered in the order they lie, written byte for byte and
// converted; without it, the numbering is that of the TIMB songs alone.
TEST_F(EndToEnd, AllFindsSongsOfEveryFirstChunk) {
  fixture::SongSpec evnt_first, rbrn_first;
  evnt_first.chunks = {"EVNT"};
  evnt_first.notes = {{0, 2, 50, 90, 100}, {20, 3, 57, 90, 80}};
  rbrn_first.chunks = {"RBRN", "TIMB", "EVNT"};
  const Bytes songs[] = {fixture::song(evnt_first), fixture::song_of_length(1001, 2),
                         fixture::song(rbrn_first)};
  fixture::Blob blob(5);
  blob.filler(300).song(songs[0]).filler(200).song(songs[1]).song(songs[2]).filler(50);
  write_file(work_ / "ALL.DAT", blob.data());

  const Result all = sngcut(work_, {"--all", "--midi", "ALL.DAT"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.err, "");
  std::string expected_report;
  for (size_t i = 0; i < std::size(songs); ++i) {
    expected_report += report(blob.markers()[i], static_cast<uint32_t>(songs[i].size() - 8));
    char name[16];
    std::snprintf(name, sizeof name, "ALL%03zu", i);
    EXPECT_EQ(read_file(work_ / (std::string(name) + ".xmi")), fixture::standalone_xmi(songs[i]))
        << name;
    const Bytes data = fixture::form_data(songs[i]);
    const std::optional<smf::File> midi =
        smf::read_smf(read_file(work_ / (std::string(name) + ".mid")));
    ASSERT_TRUE(midi.has_value()) << name;
    EXPECT_EQ(midi->timeline, smf::read_xmidi(data.data(), data.size())) << name;
  }
  EXPECT_EQ(all.out, expected_report);

  fs::create_directory(work_ / "timb");
  const Result classic = sngcut(work_, {"-o", "timb", "ALL.DAT"});
  EXPECT_EQ(classic.status, 0);
  EXPECT_EQ(classic.out, report(blob.markers()[1], 1001));
  EXPECT_EQ(names_in(work_ / "timb"), std::set<std::string>{"ALL000.xmi"});
  EXPECT_EQ(read_file(work_ / "timb" / "ALL000.xmi"), fixture::standalone_xmi(songs[1]));
}

TEST_F(EndToEnd, UsageAndErrors) {
  fs::create_directory(work_ / "folder.dat");
  struct {
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {{}, "Usage: sngcut <sourcefile> [minsize]\nTry 'sngcut --help'.\n"},
      {{"missing.dat", "100"},
       failure_message("Couldn't open input file!\n", "missing.dat", "No such file or directory")},
      {{"folder.dat"},
       failure_message("Couldn't open input file!\n", "folder.dat",
                       "is a folder; -r searches the files below it")},
  };
  for (const auto& c : cases) {
    const Result result = sngcut(work_, c.args);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.out, "");
    if (c.args.empty()) {
      EXPECT_EQ(result.err, c.err);
    } else {
      EXPECT_TRUE(is_failure_message(result.err, c.err));
    }
  }
  EXPECT_EQ(names_in(work_), std::set<std::string>{"folder.dat"});
}

TEST_F(EndToEnd, ReplacesASymlinkInsteadOfWritingThroughIt) {
  SKIP_FOR_WINDOWS_BUILD();
  const Bytes song = fixture::song_of_length(500);
  fixture::Blob blob;
  blob.filler(100).song(song);
  write_file(work_ / "S.DAT", blob.data());
  write_file(root_ / "elsewhere", Bytes(10, 'e'));
  fs::create_symlink(root_ / "elsewhere", work_ / "S000.xmi");
  EXPECT_EQ(sngcut(work_, {"S.DAT"}).status, 0);
  EXPECT_FALSE(fs::is_symlink(work_ / "S000.xmi"));
  EXPECT_EQ(read_file(work_ / "S000.xmi"), fixture::standalone_xmi(song));
  EXPECT_EQ(read_file(root_ / "elsewhere"), Bytes(10, 'e'));
}

TEST_F(EndToEnd, RefusesAnOutputNameThatIsTheSource) {
  fixture::Blob blob;
  blob.filler(100).song(fixture::song_of_length(500));
  write_file(root_ / "MUSIC.DAT", blob.data());
  fs::create_symlink(root_ / "MUSIC.DAT", work_ / "MUSIC000.xmi");
  const Result result = sngcut(work_, {"MUSIC000.xmi"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Output file would overwrite input file!\n"
            "sngcut: MUSIC000.xmi: is the input file itself\n");
  EXPECT_EQ(read_file(root_ / "MUSIC.DAT"), blob.data());
  EXPECT_TRUE(fs::is_symlink(work_ / "MUSIC000.xmi"));
}

TEST_F(EndToEnd, TheBundledSampleIsTheFixtureBuildersAndHoldsFourSongs) {
  const Bytes sample = read_file(SNGCUT_SAMPLE);
  ASSERT_EQ(sample, fixture::sample_source()) << "remake it: make_sample examples/GAME.DAT";
  write_file(work_ / "GAME.DAT", sample);
  const Result result = sngcut(work_, {"GAME.DAT"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(names_in(work_).size(), 5u);
}

// README.md's examples print what it shows. Each ```sh block runs in a folder of its own holding
// the bundled sample as GAME.DAT and copies of it under the other names its text gives; each
// "$ " line with output under it runs there in turn, through sh with this sngcut first on PATH
// and ls in columns (spaces, no tabs) as on a terminal of 80, its standard output and error
// together. A line with no output under it only illustrates (its files are elsewhere) and is not
// run.
TEST_F(EndToEnd, ReadmeExamplesPrintWhatTheyShow) {
  SKIP_FOR_WINDOWS_BUILD();
  const fs::path bin = root_ / "bin";
  fs::create_directory(bin);
  fs::create_symlink(SNGCUT_BINARY, bin / "sngcut");
  const std::string preamble =
      "PATH='" + bin.string() +
      "':\"$PATH\"; export COLUMNS=80; ls() { command ls -C -T 0 \"$@\"; }\n";
  size_t ran = 0;
  const auto blocks = readme_examples(read_text(SNGCUT_README));
  for (size_t block = 0; block < blocks.size(); ++block) {
    const fs::path folder = root_ / ("block" + std::to_string(block));
    fs::create_directory(folder);
    write_file(folder / "GAME.DAT", read_file(SNGCUT_SAMPLE));
    // Sources the examples name, each a copy of the sample: a source beside another of the same
    // stem, and files named like song files that hold songs of their own.
    for (const char* name : {"MUSIC.DAT", "MUSIC.XMI", "MUSIC.MT", "GAME001.xmi", "MUSIC000.xmi"}) {
      write_file(folder / name, read_file(SNGCUT_SAMPLE));
    }
    for (const ReadmeExample& example : blocks[block]) {
      const std::string where =
          "README.md:" + std::to_string(example.line) + ": $ " + example.command;
      if (example.output.empty()) {
        std::cout << where << ": shows no output, not run\n";
        continue;
      }
      const Result result =
          run_in(folder, {"sh", "-c", preamble + "{\n" + example.command + "\n} 2>&1"});
      std::string shown;
      for (const std::string& line : example.output) shown += line + "\n";
      EXPECT_TRUE(shows(example.output, result.out))
          << where << "\nprints:\n"
          << result.out << result.err << "README.md shows:\n"
          << shown;
      ++ran;
    }
  }
  EXPECT_GE(ran, 6u) << "README.md's ```sh blocks were not found or have lost their output";
}

TEST_F(EndToEnd, RefusesEverySpellingOfTheSource) {
  fixture::Blob blob;
  blob.filler(100).song(fixture::song_of_length(500));
  write_file(work_ / "MUSIC000.xmi", blob.data());
  fs::create_directory(work_ / "sub");
  fs::create_hard_link(work_ / "MUSIC000.xmi", work_ / "sub" / "MUSIC.DAT");
  for (const char* source : {"MUSIC000.xmi", "./sub/../MUSIC000.xmi", "sub/MUSIC.DAT"}) {
    // sub/MUSIC.DAT names sub/MUSIC000.xmi, a hard link to it only after the link below.
    if (std::string(source) == "sub/MUSIC.DAT") {
      fs::create_hard_link(work_ / "MUSIC000.xmi", work_ / "sub" / "MUSIC000.xmi");
    }
    const Result result = sngcut(work_, {source});
    EXPECT_EQ(result.status, 1) << source;
    const std::string song_file = std::string(source).substr(0, std::string(source).rfind('/') + 1);
    EXPECT_EQ(result.err, "Output file would overwrite input file!\nsngcut: " + song_file +
                              "MUSIC000.xmi: is the input file itself\n")
        << source;
    EXPECT_EQ(read_file(work_ / "MUSIC000.xmi"), blob.data()) << source;
  }
}

TEST_F(EndToEnd, AFolderInTheWayOfASongFile) {
  fixture::Blob blob;
  blob.filler(10).song(fixture::song_of_length(300)).song(fixture::song_of_length(400));
  write_file(work_ / "S.DAT", blob.data());
  fs::create_directory(work_ / "S001.xmi");
  const Result result = sngcut(work_, {"S.DAT"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(is_failure_message(
      result.err, failure_message("Error creating output file!\n", "S001.xmi", "Is a directory")));
  EXPECT_EQ(names_in(work_), (std::set<std::string>{"S.DAT", "S000.xmi", "S001.xmi"}));
  EXPECT_TRUE(fs::is_directory(work_ / "S001.xmi"));
}

TEST_F(EndToEnd, AFullDiskStopsTheRunAndKeepsTheFilesBefore) {
  SKIP_FOR_WINDOWS_BUILD();
  const Bytes small = fixture::song_of_length(300);
  fixture::Blob blob;
  blob.filler(10).song(small).song(fixture::song_of_length(5000)).song(small);
  write_file(work_ / "S.DAT", blob.data());
  // Room for the first song's file only; sngcut ignores SIGXFSZ, so the write fails instead.
  SpawnSetting limited;
  limited.limit_file_size = 2000;
  const Result result = finish(spawn(work_, command({"S.DAT"}), limited));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error writing output file!\nsngcut: S001.xmi: File too large\n");
  EXPECT_EQ(names_in(work_), (std::set<std::string>{"S.DAT", "S000.xmi"}));
  EXPECT_EQ(read_file(work_ / "S000.xmi"), fixture::standalone_xmi(small));
}

TEST_F(EndToEnd, PipesAndDevicesAreSources) {
  SKIP_FOR_WINDOWS_BUILD();
  const Bytes song = fixture::song_of_length(300);
  fixture::Blob blob;
  blob.filler(5000).song(song).filler(5000);
  ASSERT_EQ(mkfifo((work_ / "PIPE").c_str(), 0644), 0);
  const Child child = spawn(work_, command({"PIPE"}));
  {
    std::ofstream pipe(work_ / "PIPE", std::ios::binary);
    pipe.write(reinterpret_cast<const char*>(blob.data().data()),
               static_cast<std::streamsize>(blob.data().size()));
  }
  const Result piped = finish(child);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, report(blob.markers()[0], 300));
  EXPECT_EQ(read_file(work_ / "PIPE000.xmi"), fixture::standalone_xmi(song));

  const Result null = sngcut(work_, {"/dev/null"});
  EXPECT_EQ(null.status, 0);
  EXPECT_EQ(null.out, "");
}

// Positions past 2 GiB and 4 GiB print in full, read by one thread and by workers; the holes
// read as zeros, quickly.
TEST_F(EndToEnd, FindsSongsPastFourGibibytes) {
  const Bytes song = fixture::song_of_length(300);
  const int64_t size = int64_t{5} << 30;
  const int64_t markers[] = {0x7FFFFFF0, (int64_t{1} << 32) + 7, size - 400};
  {
    std::fstream file(work_ / "BIG.DAT", std::ios::binary | std::ios::out);
    for (int64_t marker : markers) {
      file.seekp(marker - 8);
      file.write(reinterpret_cast<const char*>(song.data()),
                 static_cast<std::streamsize>(song.size()));
    }
  }
  fs::resize_file(work_ / "BIG.DAT", static_cast<uintmax_t>(size));
  for (const char* threads : {"-T1", "-T4"}) {
    const Result result = sngcut(work_, {threads, "BIG.DAT"});
    EXPECT_EQ(result.status, 0) << threads;
    EXPECT_EQ(result.out,
              report(markers[0], 300) + report(markers[1], 300) + report(markers[2], 300))
        << threads;
    EXPECT_EQ(read_file(work_ / "BIG002.xmi"), fixture::standalone_xmi(song)) << threads;
  }
}

// Cut off mid-run, the source ends sooner, for one thread as for workers, whose reads come
// back short; what was written is whole. Large, so that the run is still reading when the
// source is cut: the holes read fast.
TEST_F(EndToEnd, ASourceThatShrinksWhileItIsRead) {
  SKIP_FOR_WINDOWS_BUILD();
  const Bytes song = fixture::song_of_length(300);
  for (const char* threads : {"-T1", "-T4"}) {
    {
      std::ofstream file(work_ / "S.DAT", std::ios::binary);
      file.write(reinterpret_cast<const char*>(song.data()),
                 static_cast<std::streamsize>(song.size()));
    }
    fs::resize_file(work_ / "S.DAT", uintmax_t{64} << 30);
    const Child child = spawn(work_, command({threads, "S.DAT"}));
    ASSERT_TRUE(appears(work_ / "S000.xmi"));
    fs::resize_file(work_ / "S.DAT", 1 << 20);
    const Result result = finish(child);
    EXPECT_EQ(result.status, 0) << threads;
    EXPECT_EQ(result.err, "") << threads;
    EXPECT_EQ(names_in(work_), (std::set<std::string>{"S.DAT", "S000.xmi"})) << threads;
    EXPECT_EQ(read_file(work_ / "S000.xmi"), fixture::standalone_xmi(song)) << threads;
    fs::remove(work_ / "S000.xmi");
  }
}

// What sngcut draws on a pseudo-terminal of `columns` columns as its standard error, with TERM
// set to `term`; its standard output goes to `out_path`, and its status to `status`.
std::string shown_on_terminal(const fs::path& folder, const fs::path& out_path,
                              std::vector<std::string> args, unsigned short columns,
                              const char* term, int* status) {
  int terminal = -1, device = -1;
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = columns;
  if (openpty(&terminal, &device, nullptr, nullptr, &size) != 0) return "openpty failed";
  args = command(args);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(out, 1);
    dup2(device, 2);
    setenv("TERM", term, 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(device);
  std::string shown;
  char buffer[4096];
  for (;;) {  // until the terminal's other end closes with the child
    struct pollfd ready = {terminal, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) break;
    const ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count <= 0) break;
    shown.append(buffer, static_cast<size_t>(count));
  }
  close(terminal);
  waitpid(child, status, 0);
  return shown;
}

// The longest line drawn: the text between one erase sequence and the next.
size_t widest_line(const std::string& shown) {
  size_t widest = 0;
  for (size_t at = 0; (at = shown.find("\r\033[K", at)) != std::string::npos;) {
    at += 4;
    const size_t next = shown.find("\r\033[K", at);
    widest = std::max(widest, (next == std::string::npos ? shown.size() : next) - at);
  }
  return widest;
}

// With standard error on a terminal and a large source, a progress line is drawn there and
// erased again, never wider than the terminal less one column; standard output holds the
// report lines and nothing else.
TEST_F(EndToEnd, ShowsProgressOnATerminalOnly) {
  SKIP_FOR_WINDOWS_BUILD();
  const Bytes song = fixture::song_of_length(300);
  {
    std::fstream file(work_ / "BIG.DAT", std::ios::binary | std::ios::out);
    file.write(reinterpret_cast<const char*>(song.data()),
               static_cast<std::streamsize>(song.size()));
    file.seekp(150 << 20);
    file.write(reinterpret_cast<const char*>(song.data()),
               static_cast<std::streamsize>(song.size()));
  }
  fs::resize_file(work_ / "BIG.DAT", uintmax_t{200} << 20);
  write_file(work_ / "SMALL.DAT", song);
  Bytes four_kib = song;
  four_kib.resize(4096);
  write_file(work_ / "4K.DAT", four_kib);
  const std::string reports = report(8, 300) + report((150 << 20) + 8, 300);
  struct {
    std::vector<std::string> args;
    unsigned short columns;
    const char* term;
    const char* shown;  // a piece of the line, or null for no line at all
    size_t widest;
  } const cases[] = {
      {{"BIG.DAT"}, 120, "xterm", "of 200.0 MiB scanned", 59},
      // Narrower: whole fields left out, the share and the songs kept to the last.
      {{"BIG.DAT"}, 40, "xterm", " song", 39},
      {{"BIG.DAT"}, 30, "xterm", "% scanned, ", 29},
      {{"BIG.DAT"}, 16, "xterm", "% scanned", 15},
      {{"BIG.DAT"}, 120, "dumb", nullptr, 0},
      {{"--no-progress", "BIG.DAT"}, 120, "xterm", nullptr, 0},
      {{"SMALL.DAT"}, 120, "xterm", nullptr, 0},
      {{"--progress", "SMALL.DAT"}, 120, "dumb", "308 of 308 bytes scanned (100%)", 59},
      {{"--progress", "4K.DAT"}, 120, "xterm", "4.0 of 4.0 KiB scanned (100%)", 59},
  };
  const fs::path out_path = root_ / "stdout";
  for (const auto& c : cases) {
    const std::string context = c.args[0] + " at " + std::to_string(c.columns) + " " + c.term;
    int status = -1;
    const std::string shown =
        shown_on_terminal(work_, out_path, c.args, c.columns, c.term, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << context;
    if (c.args.back() == "BIG.DAT") {
      EXPECT_EQ(read_text(out_path), reports) << context;
    }
    EXPECT_EQ(shown.find("Found"), std::string::npos) << context;
    if (c.shown == nullptr) {
      EXPECT_EQ(shown, "") << context;
      continue;
    }
    EXPECT_NE(shown.find(c.shown), std::string::npos) << context << ": " << shown;
    EXPECT_LE(widest_line(shown), c.widest) << context << ": " << shown;
    ASSERT_GE(shown.size(), 4u) << context;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "the line is erased at the end";
  }

  // Not a terminal: nothing but the report lines.
  const Result piped = sngcut(work_, {"BIG.DAT"});
  EXPECT_EQ(piped.out, reports);
  EXPECT_EQ(piped.err, "");
}

// `text` without its well-formed control sequences (ESC [ parameters, then a letter), which a
// terminal obeys; an escape left over is one the program printed raw.
std::string without_control_sequences(const std::string& text) {
  std::string plain;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\033' && at + 1 < text.size() && text[at + 1] == '[') {
      size_t end = at + 2;
      while (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
      if (end < text.size()) {
        at = end;
        continue;
      }
    }
    plain += text[at];
  }
  return plain;
}

// A Windows build under Wine, whose console takes the virtual terminal mode without obeying
// it: the progress line is overwritten with spaces, and no raw escape reaches the terminal.
TEST_F(EndToEnd, TheProgressLineNeverPrintsEscapesTheConsoleIgnores) {
  if (windows_build() == nullptr) GTEST_SKIP() << "for a Windows build on its console";
  write_file(work_ / "SMALL.DAT", fixture::song_of_length(300));
  int status = -1;
  const std::string shown = shown_on_terminal(
      work_, root_ / "stdout", {"--progress", "--list", "SMALL.DAT"}, 80, "xterm", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  const std::string plain = without_control_sequences(shown);
  EXPECT_NE(plain.find("scanned"), std::string::npos) << plain;
  EXPECT_EQ(plain.find('\033'), std::string::npos) << plain;
  EXPECT_EQ(plain.find("[K"), std::string::npos) << plain;
  EXPECT_EQ(read_text(root_ / "stdout"), report(8, 300));
}

// A game folder ripped in one run: several sources into -o, and a tree with -r; two sources
// that would write the same song files, and plans that would write into the tree, are refused.
TEST_F(EndToEnd, RipsWholeFoldersWithNoNameWrittenTwice) {
  const Bytes first = fixture::song_of_length(1001, 2);
  const Bytes second = fixture::song_of_length(300, 3);
  fixture::Blob one, two;
  one.filler(700).song(first).filler(30);
  two.filler(10).song(second).song(first);
  fs::create_directories(work_ / "GAME" / "SOUND" / "A" / "B");
  write_file(work_ / "GAME" / "MUSIC.XMI", one.data());
  write_file(work_ / "GAME" / "MUSIC.AD", two.data());
  write_file(work_ / "GAME" / "SOUND" / "A" / "B" / "DEEP.DAT", two.data());
  write_file(work_ / "GAME" / "README.TXT", Bytes(5000, 'r'));

  // Into one -o folder, or beside each other, the two would write MUSIC000.xmi: the second is
  // refused at its first song, the first's songs stay.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", "out", "GAME/MUSIC.XMI", "GAME/MUSIC.AD"},
        {"GAME/MUSIC.XMI", "GAME/MUSIC.AD"}}) {
    const std::string folder = args[0] == "-o" ? "out/" : "GAME/";
    const Result clash = sngcut(work_, args);
    EXPECT_EQ(clash.status, 1) << folder;
    EXPECT_EQ(clash.err,
              "sngcut: GAME/MUSIC.AD: its song files would replace those of "
              "'GAME/MUSIC.XMI' (" +
                  folder +
                  "MUSIC000.xmi, ...); give each its own folder with -o DIR\n"
                  "sngcut: 1 song written, 1 source read, 1 failed\n");
    EXPECT_EQ(read_file(work_ / folder / "MUSIC000.xmi"), fixture::standalone_xmi(first));
    EXPECT_FALSE(fs::exists(work_ / folder / "MUSIC001.xmi"));
  }
  fs::remove(work_ / "GAME" / "MUSIC000.xmi");  // not to be found by -r below

  if (windows_build() == nullptr) {  // a symbolic link, which -r does not follow
    fs::create_directory_symlink(work_ / "GAME" / "SOUND", work_ / "GAME" / "LOOP");
  }
  const Result tree = sngcut(work_, {"-r", "-o", "songs", "GAME"});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(names_in(work_ / "songs"), (std::set<std::string>{"MUSIC.AD", "MUSIC.XMI", "SOUND"}));
  EXPECT_EQ(read_file(work_ / "songs" / "SOUND" / "A" / "B" / "DEEP.DAT" / "DEEP001.xmi"),
            fixture::standalone_xmi(first));
  EXPECT_EQ(read_file(work_ / "songs" / "MUSIC.XMI" / "MUSIC000.xmi"),
            fixture::standalone_xmi(first));
  EXPECT_EQ(tree.err, "sngcut: 5 songs written, 4 sources read\n");

  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"-r", "GAME"}, {"-r", "-o", "GAME/SOUND/out", "GAME"}}) {
    const Result result = sngcut(work_, refused);
    EXPECT_EQ(result.status, 1) << refused[1];
    EXPECT_EQ(result.out, "") << refused[1];
  }
  EXPECT_FALSE(fs::exists(work_ / "GAME" / "SOUND" / "out"));
  EXPECT_FALSE(fs::exists(work_ / "GAME" / "MUSIC000.xmi"));
}

// One song in a little filler, padded to whole 512-byte sectors so that a loop device holds it all.
Bytes sector_song() {
  fixture::Blob blob(7);
  blob.filler(100).song(fixture::song_of_length(300)).filler(100);
  Bytes bytes = blob.data();
  bytes.resize((bytes.size() + 511) / 512 * 512, 0);
  return bytes;
}

// The command run as a user without privileges, so that a folder's mode holds: as root through
// setpriv as nobody, otherwise as it is. Empty where root can't drop its privileges, or where
// the tool can't run as nobody from where it was built: a checkout in a folder only root may
// read leaves a sanitizer's options naming files nobody can open.
std::vector<std::string> unprivileged(const fs::path& folder,
                                      const std::vector<std::string>& args) {
  if (geteuid() != 0) return command(args);
  if (!on_path("setpriv")) return {};
  const std::vector<std::string> drop = {"setpriv", "--reuid=65534", "--regid=65534",
                                         "--clear-groups"};
  std::vector<std::string> probe = drop;
  for (const std::string& arg : command({"--version"})) probe.push_back(arg);
  const Result probed = run_in(folder, probe);
  if (probed.status != 0 || !probed.err.empty()) return {};
  std::vector<std::string> dropped = drop;
  for (const std::string& arg : command(args)) dropped.push_back(arg);
  return dropped;
}

// A chain of `depth` folders of `length` characters below `folder`, made one relative to the
// other, as no path that long can be given to mkdir; the file `name` with `bytes` at its end.
void make_deep_file(const fs::path& folder, int depth, size_t length, const std::string& name,
                    const Bytes& bytes) {
  const std::string part(length, 'd');
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
    const int inner = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(inner, 0);
    fd = inner;
  }
  const int file = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  close(fd);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(file);
}

// The folder that `names` lead to below `folder`, opened one name at a time, as a short path
// through /proc that reads and lists it whatever its depth; `*fd` is its handle, to be closed.
fs::path deep_folder(const fs::path& folder, const std::vector<std::string>& names, int* fd) {
  *fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  for (const std::string& name : names) {
    if (*fd < 0) break;
    const int inner = openat(*fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(*fd);
    *fd = inner;
  }
  return "/proc/self/fd/" + std::to_string(*fd);
}

// The songs of a file below a tree deeper than PATH_MAX go into the same folders below DIR,
// whole, with their MIDI files, on a first run and on one that replaces them; without -r, a
// file named by a path that long gets its song beside it.
TEST_F(EndToEnd, RecursiveWritesSongsOfAFileAtAnyDepth) {
  SKIP_FOR_WINDOWS_BUILD();
  const Bytes bytes = sector_song();
  fs::create_directory(work_ / "deep");
  make_deep_file(work_ / "deep", 25, 200, "X.DAT", bytes);
  write_file(work_ / "X.DAT", bytes);
  const Result flat = sngcut(work_, {"--midi", "-o", "flat", "X.DAT"});
  ASSERT_EQ(flat.status, 0) << flat.err;
  std::vector<std::string> names(25, std::string(200, 'd'));
  names.push_back("X.DAT");
  const std::vector<std::string> runs[] = {
      {"-r", "-o", "songs", "deep"},
      {"-r", "--midi", "-o", "songs", "deep"},  // into the folders the first run made
  };
  for (const auto& args : runs) {
    const Result result = sngcut(work_, args);
    EXPECT_EQ(result.status, 0) << args[1] << ": " << result.err;
    EXPECT_EQ(result.err, "") << args[1];
  }
  int fd;
  const fs::path songs = deep_folder(work_ / "songs", names, &fd);
  ASSERT_GE(fd, 0) << "no folder of the file's songs";
  EXPECT_EQ(names_in(songs), (std::set<std::string>{"X000.mid", "X000.xmi"}));
  EXPECT_EQ(read_file(songs / "X000.xmi"), fixture::standalone_xmi(fixture::song_of_length(300)));
  EXPECT_EQ(read_file(songs / "X000.mid"), read_file(work_ / "flat" / "X000.mid"));
  close(fd);
  // Named by a path past PATH_MAX, the file has its song written beside it.
  std::string path = "deep";
  for (size_t i = 0; i + 1 < names.size(); ++i) path += "/" + names[i];
  const Result beside = sngcut(work_, {path + "/X.DAT"});
  EXPECT_EQ(beside.status, 0) << beside.err;
  names.pop_back();
  const fs::path source = deep_folder(work_ / "deep", names, &fd);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(names_in(source), (std::set<std::string>{"X.DAT", "X000.xmi"}));
  EXPECT_EQ(read_file(source / "X000.xmi"), fixture::standalone_xmi(fixture::song_of_length(300)));
  close(fd);
  for (const char* tree : {"deep", "songs"}) {
    ASSERT_EQ(std::system(("rm -rf '" + (work_ / tree).string() + "'").c_str()), 0);
  }
}

// -r reads every file it can and names, with its reason, each folder it can't open and each
// name it can't look at; the run goes on and ends with status 1. Depth has no limit.
TEST_F(EndToEnd, RecursiveNamesWhatItCantEnterAndGoesOn) {
  SKIP_FOR_WINDOWS_BUILD();
  const Bytes bytes = sector_song();
  // Past PATH_MAX: 25 folders of 200 characters.
  fs::create_directory(work_ / "deep");
  make_deep_file(work_ / "deep", 25, 200, "X.DAT", bytes);
  const Result deep = sngcut(work_, {"-r", "--list", "deep"});
  EXPECT_EQ(deep.status, 0) << deep.err;
  EXPECT_EQ(deep.err, "");
  EXPECT_EQ(std::count(deep.out.begin(), deep.out.end(), '\n'), 1) << deep.out;
  EXPECT_EQ(deep.out.rfind("Found xmi-song at position: ", 0), 0u) << deep.out;
  ASSERT_EQ(std::system(("rm -rf '" + (work_ / "deep").string() + "'").c_str()), 0);

  const std::vector<std::string> run = unprivileged(work_, {"-r", "-o", "out", "tree"});
  if (run.empty()) {
    GTEST_SKIP() << "as root, without setpriv or a build nobody can run, a folder's mode can't "
                    "stop a read";
  }
  fs::create_directories(work_ / "tree" / "searchless");
  fs::create_directories(work_ / "tree" / "closed");
  for (const char* name : {"tree/A.DAT", "tree/searchless/B.DAT", "tree/closed/C.DAT"}) {
    write_file(work_ / name, bytes);
  }
  fs::permissions(root_, fs::perms::all);
  fs::permissions(work_, fs::perms::all);
  fs::permissions(work_ / "tree" / "searchless", fs::perms(0644));
  fs::permissions(work_ / "tree" / "closed", fs::perms::none);
  const Result result = run_in(work_, run);
  fs::permissions(work_ / "tree" / "searchless", fs::perms(0755));
  fs::permissions(work_ / "tree" / "closed", fs::perms(0755));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            failure_message("Couldn't open input file!\n", "tree/closed", "Permission denied") +
                failure_message("Couldn't open input file!\n", "tree/searchless/B.DAT",
                                "Permission denied") +
                "sngcut: 1 song written, 1 source read, 2 failed\n");
  EXPECT_EQ(names_in(work_ / "out"), std::set<std::string>{"A.DAT"});
  EXPECT_TRUE(fs::exists(work_ / "out" / "A.DAT" / "A000.xmi"));
}

// An output folder inside the tree searched, however spelled, and one that can't be made, are
// refused before anything is read or made, with the true reason.
TEST_F(EndToEnd, RefusesOutputFoldersInsideTheTreeOrThatCantBeMade) {
  const Bytes bytes = sector_song();
  fs::create_directories(work_ / "tree");
  fs::create_directories(work_ / "GAME" / "GAME");
  write_file(work_ / "tree" / "A.DAT", bytes);
  write_file(work_ / "GAME" / "GAME" / "M.DAT", bytes);
  write_file(work_ / "S.DAT", bytes);
  write_file(work_ / "afile", Bytes(10, 'a'));
  const auto inside = [](const std::string& folder) {
    return "sngcut: the output folder '" + folder +
           "' is inside a folder being searched: its song files would be found again\nTry "
           "'sngcut --help'.\n";
  };
  struct {
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {{"-r", "-o", "new/../tree/songs", "tree"}, inside("new/../tree/songs")},
      {{"-r", "-o", ".", "GAME"}, inside("./GAME/M.DAT")},
      {{"-o", "afile/sub", "S.DAT"},
       failure_message("Error creating output file!\n", "afile/sub", "Not a directory")},
  };
  for (const auto& c : cases) {
    const Result result = sngcut(work_, c.args);
    EXPECT_EQ(result.status, 1) << c.args[1];
    EXPECT_EQ(result.out, "") << c.args[1] << ": nothing is read";
    if (c.args[0] == "-r") {
      EXPECT_EQ(result.err, c.err);
    } else {
      EXPECT_TRUE(is_failure_message(result.err, c.err));
    }
  }
  EXPECT_EQ(names_in(work_), (std::set<std::string>{"tree", "GAME", "S.DAT", "afile"}));
  EXPECT_EQ(names_in(work_ / "tree"), std::set<std::string>{"A.DAT"});
  EXPECT_EQ(names_in(work_ / "GAME"), std::set<std::string>{"GAME"});
}

// A disk image on a loop device: its songs go into the current folder, named after the device,
// not into /dev.
TEST_F(EndToEnd, SongsOfADeviceGoIntoTheCurrentFolder) {
  SKIP_FOR_WINDOWS_BUILD();
  write_file(work_ / "IMAGE.DAT", sector_song());
  if (geteuid() != 0 || !on_path("losetup")) GTEST_SKIP() << "loop devices need root and losetup";
  const std::string attach =
      "losetup -f --show '" + (work_ / "IMAGE.DAT").string() + "' 2>/dev/null";
  FILE* pipe = popen(attach.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool attached = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  std::string device = line;
  if (!device.empty() && device.back() == '\n') device.pop_back();
  if (!attached || device.empty()) GTEST_SKIP() << "no loop device could be attached here";
  const std::string name = fs::path(device).filename().string().substr(0, 5);
  const Result result = sngcut(work_, {device});
  EXPECT_EQ(std::system(("losetup -d " + device).c_str()), 0);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(work_ / (name + "000.xmi")),
            fixture::standalone_xmi(fixture::song_of_length(300)));
  EXPECT_FALSE(fs::exists("/dev/" + name + "000.xmi"));
}

// Each source's songs: a song file never replaces a source (one not read yet either), and no
// spelling of a folder writes a song file twice.
TEST_F(EndToEnd, NoSongFileReplacesASourceOrAnotherSourcesSong) {
  const Bytes first = fixture::song_of_length(1001, 2);
  const Bytes second = fixture::song_of_length(300, 3);
  const Bytes third = fixture::song_of_length(500, 4);
  fixture::Blob game, user, music;
  game.filler(70).song(first).filler(30).song(second).song(third);
  user.filler(10).song(third);
  music.filler(10).song(second);
  write_file(work_ / "GAME.DAT", game.data());
  write_file(work_ / "GAME001.xmi", user.data());  // the user's own file, holding a song
  fs::create_directory(work_ / "d");
  write_file(work_ / "d" / "MUSIC.XMI", music.data());
  write_file(work_ / "d" / "MUSIC.MT", game.data());
  write_file(work_ / "d" / "MUSIC.AD", Bytes(3000, 'a'));  // a timbre bank: no songs

  // GAME.DAT's second song would replace GAME001.xmi, read next: refused, and the run goes on.
  const Result later = sngcut(work_, {"-q", "GAME.DAT", "GAME001.xmi"});
  EXPECT_EQ(later.status, 1);
  EXPECT_TRUE(is_failure_message(
      later.err, failure_message("Output file would overwrite input file!\n", "GAME001.xmi",
                                 "is another input file, 'GAME001.xmi'")));
  EXPECT_EQ(read_file(work_ / "GAME001.xmi"), user.data());
  EXPECT_EQ(read_file(work_ / "GAME000.xmi"), fixture::standalone_xmi(first));
  EXPECT_EQ(read_file(work_ / "GAME002.xmi"), fixture::standalone_xmi(third));
  EXPECT_EQ(read_file(work_ / "GAME0000.xmi"), fixture::standalone_xmi(third));

  // The second spelling of d/ finds d/MUSIC000.xmi written: MUSIC.MT is refused, with status 1.
  for (const std::string& spelling :
       std::vector<std::string>{(work_ / "d" / "MUSIC.MT").string(), "d/../d/MUSIC.MT"}) {
    const Result clash = sngcut(work_, {"d/MUSIC.XMI", spelling});
    EXPECT_EQ(clash.status, 1) << spelling;
    const std::string folder = spelling.substr(0, spelling.rfind('/') + 1);
    EXPECT_EQ(clash.err, "sngcut: " + spelling + ": its song files would replace those of " +
                             "'d/MUSIC.XMI' (" + folder +
                             "MUSIC000.xmi, ...); give each its own folder with -o DIR\n" +
                             "sngcut: 1 song written, 1 source read, 1 failed\n")
        << spelling;
    EXPECT_EQ(read_file(work_ / "d" / "MUSIC000.xmi"), fixture::standalone_xmi(second));
    EXPECT_FALSE(fs::exists(work_ / "d" / "MUSIC001.xmi"));
  }
  // A source without songs clashes with nothing; the same file twice is read once.
  for (const std::string other : {"d/MUSIC.AD", "d/../d/MUSIC.XMI"}) {
    const Result beside = sngcut(work_, {"d/MUSIC.XMI", other});
    EXPECT_EQ(beside.status, 0) << other << ": " << beside.err;
    EXPECT_EQ(beside.err, (other == "d/MUSIC.AD"
                               ? "sngcut: 1 song written, 2 sources read\n"
                               : "sngcut: d/../d/MUSIC.XMI: given twice (also as 'd/MUSIC.XMI'), "
                                 "read once\nsngcut: 1 song written, 1 source read\n"));
  }

  // -o: every source straight into DIR, one or several.
  const Result one = sngcut(work_, {"-o", "songs", "GAME.DAT"});
  const Result two = sngcut(work_, {"-o", "both", "GAME.DAT", "d/MUSIC.XMI"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(names_in(work_ / "songs"),
            (std::set<std::string>{"GAME000.xmi", "GAME001.xmi", "GAME002.xmi"}));
  EXPECT_EQ(names_in(work_ / "both"),
            (std::set<std::string>{"GAME000.xmi", "GAME001.xmi", "GAME002.xmi", "MUSIC000.xmi"}));
  EXPECT_EQ(read_file(work_ / "both" / "MUSIC000.xmi"), fixture::standalone_xmi(second));
}

// Links: a symbolic link of a song file's name is replaced, not written through, even one that
// leads to the source; a hard link is the source itself; a folder reached through a link is the
// folder, and a source reached through one the source.
TEST_F(EndToEnd, LinksAreTakenForWhatTheyAre) {
  SKIP_FOR_WINDOWS_BUILD();
  const Bytes song = fixture::song_of_length(700, 5);
  fixture::Blob music;
  music.filler(10).song(song).filler(10).song(song);
  fs::create_directory(work_ / "d");
  write_file(work_ / "d" / "MUSIC.XMI", music.data());
  write_file(work_ / "d" / "MUSIC.MT", music.data());
  fs::create_directory_symlink("d", work_ / "link");

  fs::create_symlink("MUSIC.XMI", work_ / "d" / "MUSIC000.xmi");
  const Result replaced = sngcut(work_, {"d/MUSIC.XMI"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_FALSE(fs::is_symlink(work_ / "d" / "MUSIC000.xmi"));
  EXPECT_EQ(read_file(work_ / "d" / "MUSIC000.xmi"), fixture::standalone_xmi(song));
  EXPECT_EQ(read_file(work_ / "d" / "MUSIC.XMI"), music.data());

  fs::remove(work_ / "d" / "MUSIC001.xmi");
  fs::create_hard_link(work_ / "d" / "MUSIC.XMI", work_ / "d" / "MUSIC001.xmi");
  const Result hard = sngcut(work_, {"d/MUSIC.XMI"});
  EXPECT_EQ(hard.status, 1);
  EXPECT_EQ(hard.err,
            "Output file would overwrite input file!\n"
            "sngcut: d/MUSIC001.xmi: is the input file itself\n");
  EXPECT_EQ(read_file(work_ / "d" / "MUSIC.XMI"), music.data());
  fs::remove(work_ / "d" / "MUSIC001.xmi");

  const Result folder = sngcut(work_, {"d/MUSIC.XMI", "link/MUSIC.MT"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err,
            "sngcut: link/MUSIC.MT: its song files would replace those of 'd/MUSIC.XMI' "
            "(link/MUSIC000.xmi, ...); give each its own folder with -o DIR\n"
            "sngcut: 2 songs written, 1 source read, 1 failed\n");
  const Result twice = sngcut(work_, {"-q", "d/MUSIC.XMI", "link/MUSIC.XMI"});
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.err, "sngcut: link/MUSIC.XMI: given twice (also as 'd/MUSIC.XMI'), read once\n");
}

// --json --list describes every song of the bundled sample, one object a line, writing nothing.
TEST_F(EndToEnd, JsonDescribesTheBundledSample) {
  write_file(work_ / "GAME.DAT", read_file(SNGCUT_SAMPLE));
  const Result result = sngcut(work_, {"--json", "--list", "GAME.DAT"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(names_in(work_), std::set<std::string>{"GAME.DAT"});
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = result.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(result.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u) << result.out;
  const int64_t positions[] = {719, 2291, 2441, 3850};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(
                  "{\"source\":\"GAME.DAT\",\"archive\":null,\"member\":null,\"index\":" +
                      std::to_string(i) + ",\"position\":" + std::to_string(positions[i]) + ",",
                  0),
              0u)
        << lines[i];
    EXPECT_NE(lines[i].find(",\"form_offset\":" + std::to_string(positions[i] - 6) + ","),
              std::string::npos)
        << lines[i];
    EXPECT_NE(lines[i].find("\"file\":null,\"midi_file\":null,\"audio_file\":null,\"truncated\":"
                            "false,\"playable\":true"),
              std::string::npos)
        << lines[i];
    EXPECT_EQ(lines[i].back(), '}');
  }
}

// `cat GAME.DAT | sngcut -`: standard input, read as it comes, named stdin.
TEST_F(EndToEnd, ReadsStandardInputFromAPipe) {
  SKIP_FOR_WINDOWS_BUILD();
  const fixture::Blob blob = game_data();
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  SpawnSetting setting;
  setting.in = ends[0];
  const Child child = spawn(work_, command({"-o", "songs", "-"}), setting);
  close(ends[0]);
  const Bytes& bytes = blob.data();
  for (size_t at = 0; at < bytes.size(); at += 1000) {  // in pieces, as a pipe gives them
    const size_t size = std::min<size_t>(1000, bytes.size() - at);
    ASSERT_EQ(write(ends[1], bytes.data() + at, size), static_cast<ssize_t>(size));
  }
  close(ends[1]);
  const Result result = finish(child);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(names_in(work_ / "songs"),
            (std::set<std::string>{"stdin000.xmi", "stdin001.xmi", "stdin002.xmi"}));
  EXPECT_EQ(read_file(work_ / "songs" / "stdin002.xmi"),
            fixture::standalone_xmi(fixture::song({})));
}

// `sngcut BIG.IMG | head -1`: the reader goes after one line, and every song is still written,
// with the failure said; a list has nothing left to do, and ends by SIGPIPE without a word, as
// GNU tools do; unless SIGPIPE was ignored when it began (`trap '' PIPE`), which asks for the
// failure to be said.
TEST_F(EndToEnd, AReaderThatGoesAwayCostsNoSongs) {
  SKIP_FOR_WINDOWS_BUILD();
  fixture::Blob blob;
  const Bytes song = fixture::song_of_length(100);
  for (int i = 0; i < 1000; ++i) blob.song(song);
  write_file(work_ / "MANY.DAT", blob.data());
  const std::string said = "Error writing standard output!\nsngcut: standard output: Broken pipe\n";
  struct {
    std::vector<std::string> options;
    bool sigpipe_ignored;
    bool killed;
    const char* err;
    bool written;
  } const cases[] = {
      {{}, false, false, said.c_str(), true},
      {{"--list"}, false, true, "", false},
      {{"--json", "--list"}, false, true, "", false},
      {{"--list"}, true, false, said.c_str(), false},
  };
  for (const auto& c : cases) {
    const std::string context = (c.options.empty() ? "(write)" : c.options.back()) +
                                std::string(c.sigpipe_ignored ? " with SIGPIPE ignored" : "");
    fs::remove(work_ / "MANY999.xmi");
    int ends[2];  // the read end closes in the child, so that only this process reads
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // A page of room, less than the report lines take: the reader goes while sngcut still
    // has lines to write, however fast it is.
    fcntl(ends[0], F_SETPIPE_SZ, 4096);
    SpawnSetting setting;
    setting.out = ends[1];
    if (c.sigpipe_ignored) setting.ignored = {SIGPIPE};
    std::vector<std::string> args = c.options;
    args.push_back("MANY.DAT");
    const Child child = spawn(work_, command(args), setting);
    close(ends[1]);
    char first[64];
    EXPECT_GT(read(ends[0], first, sizeof first), 0);  // then, like head, it goes
    close(ends[0]);
    bool killed = false;
    const Result result = finish(child, &killed);
    EXPECT_EQ(killed, c.killed) << context;
    EXPECT_EQ(result.status, c.killed ? 128 + SIGPIPE : 1) << context;
    EXPECT_EQ(result.err, c.err) << context;
    EXPECT_EQ(fs::exists(work_ / "MANY999.xmi"), c.written) << context;
  }
}

// What `set -o pipefail; sngcut ARGS | head -1` gives the shell, and what is on standard error.
Result piped_into_head(const fs::path& folder, const std::vector<std::string>& args) {
  std::string line = "set -o pipefail;";
  for (const std::string& arg : command(args)) line += " '" + arg + "'";
  return run_in(folder, {"bash", "-c", line + " | head -1 >/dev/null"});
}

// `sngcut --list BIG | head -1` ends as GNU tools do: with the status of SIGPIPE, quietly. A
// small list may be written whole before head goes, which is a success.
TEST_F(EndToEnd, AListCutShortByHeadEndsQuietly) {
  REQUIRE_PROGRAM("bash", "bash");
  REQUIRE_PROGRAM("head", "coreutils");
  fixture::Blob many, few;
  const Bytes song = fixture::song_of_length(100);
  for (int i = 0; i < 20000; ++i) many.song(song);
  for (int i = 0; i < 3; ++i) few.song(song);
  write_file(work_ / "MANY.DAT", many.data());
  write_file(work_ / "FEW.DAT", few.data());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--list", "MANY.DAT"},
                                               {"--json", "--list", "MANY.DAT"},
                                               {"--list", "FEW.DAT", "MANY.DAT"},
                                               {"-v", "--list", "FEW.DAT"},
                                               {"--list", "FEW.DAT"}}) {
    const Result result = piped_into_head(work_, args);
    const std::string context = args[0] + " " + args[1];
    if (args.back() == "MANY.DAT") {
      EXPECT_EQ(result.status, 128 + SIGPIPE) << context;
    } else {
      EXPECT_TRUE(result.status == 0 || result.status == 128 + SIGPIPE) << context;
    }
    EXPECT_EQ(result.err, "") << context;
  }
  EXPECT_EQ(names_in(work_), (std::set<std::string>{"FEW.DAT", "MANY.DAT"}));

  // A small list whose reader is gone before it begins: the first line fails, always.
  if (windows_build() != nullptr) return;
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  SpawnSetting setting;
  setting.out = ends[1];
  bool killed = false;
  const Result gone = finish(spawn(work_, command({"--list", "FEW.DAT"}), setting), &killed);
  close(ends[1]);
  EXPECT_TRUE(killed);
  EXPECT_EQ(gone.status, 128 + SIGPIPE);
  EXPECT_EQ(gone.err, "");
}

// Whether process `pid` has a file open in `folder` besides `except`: on Linux a song file with
// no name yet shows there as "FOLDER/#INODE (deleted)"; elsewhere only a temporary's name shows.
bool has_file_open_in(pid_t pid, const fs::path& folder, const fs::path& except) {
  const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(descriptors, error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target != except && target.parent_path() == folder) return true;
  }
  return false;
}

// Whether `folder` can hold files with no name (O_TMPFILE), which a killed run leaves nothing of.
bool takes_unnamed_files(const fs::path& folder) {
#ifdef O_TMPFILE
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
#else
  (void)folder;
  return false;
#endif
}

// The source is a pipe that holds back the end of a song, so the signal comes while its file is
// being written.
class Interrupted : public EndToEnd {
 protected:
  // Starts sngcut on a pipe and feeds it the start of a song; returns once the song's file is
  // open (its temporary exists, or the process holds a file with no name open in the folder).
  // `pipe_` stays open, so sngcut waits for the rest.
  void SetUp() override {
    EndToEnd::SetUp();
    SKIP_FOR_WINDOWS_BUILD();
  }
  bool song_file_open(pid_t pid) {
    for (int tries = 0; tries < 500; ++tries) {
      if (fs::exists(work_ / "F000.xmi.tmp") || has_file_open_in(pid, work_, work_ / "F")) {
        return true;
      }
      usleep(10000);
    }
    return false;
  }
  Child start_song(const std::vector<int>& ignored = {}) {
    EXPECT_EQ(mkfifo((work_ / "F").c_str(), 0644), 0);
    SpawnSetting setting;
    setting.ignored = ignored;
    const Child child = spawn(work_, command({"F"}), setting);
    pipe_ = open((work_ / "F").c_str(), O_WRONLY);
    const Bytes song = fixture::song_of_length(5000);
    EXPECT_EQ(write(pipe_, song.data(), 2000), 2000);
    rest_ = Bytes(song.begin() + 2000, song.end());
    EXPECT_TRUE(song_file_open(child.pid));
    return child;
  }
  void TearDown() override {
    if (pipe_ >= 0) close(pipe_);
    EndToEnd::TearDown();
  }
  int pipe_ = -1;
  Bytes rest_;  // of the song
};

// A new song file, and one over an old file of its name, which is written under a temporary
// name: the signal leaves nothing of the new song, and the old file as it was.
TEST_F(Interrupted, ASignalRemovesTheSongBeingWritten) {
  for (const bool name_taken : {false, true}) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      const std::string context =
          std::to_string(signal_number) + (name_taken ? ", name taken" : "");
      if (name_taken) write_file(work_ / "F000.xmi", Bytes(10, 'o'));
      const Child child = start_song();
      kill(child.pid, signal_number);
      bool killed = false;
      const Result result = finish(child, &killed);
      EXPECT_TRUE(killed) << context << ": a shell loop must see its child die of it";
      EXPECT_EQ(result.status, 128 + signal_number);
      EXPECT_EQ(result.out, "Found xmi-song at position: 6, length: 5002 Bytes\n");
      if (name_taken) {
        EXPECT_EQ(names_in(work_), (std::set<std::string>{"F", "F000.xmi"})) << context;
        EXPECT_EQ(read_file(work_ / "F000.xmi"), Bytes(10, 'o')) << context;
      } else {
        EXPECT_EQ(names_in(work_), std::set<std::string>{"F"}) << context;
      }
      close(pipe_);
      pipe_ = -1;
      fs::remove(work_ / "F");
      fs::remove(work_ / "F000.xmi");
    }
  }
}

// nohup's SIGHUP and a background job's SIGINT, ignored by the parent, don't end the run.
TEST_F(Interrupted, SignalsIgnoredAtTheStartStayIgnored) {
  for (int signal_number : {SIGHUP, SIGINT}) {
    const Child child = start_song({signal_number});
    kill(child.pid, signal_number);
    EXPECT_EQ(write(pipe_, rest_.data(), rest_.size()), static_cast<ssize_t>(rest_.size()));
    close(pipe_);
    pipe_ = -1;
    const Result result = finish(child);
    EXPECT_EQ(result.status, 0) << signal_number;
    EXPECT_EQ(read_file(work_ / "F000.xmi").size(), 5000u + 42) << signal_number;
    fs::remove(work_ / "F");
    fs::remove(work_ / "F000.xmi");
  }
}

// Where the folder takes files with no name, not even a temporary is left.
TEST_F(Interrupted, AfterSigkillNoSongFileIsHalfWritten) {
  const Child child = start_song();
  kill(child.pid, SIGKILL);
  finish(child);
  EXPECT_FALSE(fs::exists(work_ / "F000.xmi"));
  if (takes_unnamed_files(work_)) {
    EXPECT_EQ(names_in(work_), std::set<std::string>{"F"});
  }
}

// WildMIDI, a real XMIDI reader, must read each song file exactly as it reads a clean file of
// the same song.
class WildMidi : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    REQUIRE_PROGRAM("wildmidi", "wildmidi");
  }

  Bytes to_midi(const fs::path& xmi) {
    const fs::path midi = root_ / (xmi.filename().string() + ".mid");
    const Result result = run_in(root_, {"wildmidi", "--tomidi=" + midi.string(), xmi.string()});
    EXPECT_EQ(result.status, 0) << xmi << ": " << result.err;
    return read_file(midi);
  }

  void expect_same_midi(const fs::path& folder, const std::string& base,
                        const std::vector<Bytes>& songs) {
    for (size_t i = 0; i < songs.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%03zu.xmi", base.c_str(), i);
      const fs::path clean = root_ / ("clean" + std::to_string(i) + ".xmi");
      write_file(clean, fixture::standalone_xmi(songs[i]));
      const Bytes ours = to_midi(folder / name);
      EXPECT_FALSE(ours.empty()) << name;
      EXPECT_EQ(ours, to_midi(clean)) << name;
    }
  }
};

TEST_F(WildMidi, ReadsEverySongFileAsItReadsTheCleanSong) {
  const fixture::Blob blob = game_data();
  write_file(work_ / "GAME.DAT", blob.data());
  ASSERT_EQ(sngcut(work_, {"GAME.DAT"}).status, 0);
  expect_same_midi(
      work_, "GAME",
      {fixture::song_of_length(1001, 2), fixture::song_of_length(70000, 4), fixture::song({})});
}

TEST_F(WildMidi, ReadsEverySongOfTheBundledSample) {
  write_file(work_ / "GAME.DAT", read_file(SNGCUT_SAMPLE));
  ASSERT_EQ(sngcut(work_, {"GAME.DAT"}).status, 0);
  for (int i = 0; i < 4; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "GAME%03d.xmi", i);
    EXPECT_FALSE(to_midi(work_ / name).empty()) << name;
  }
}

// The FORM chunk data of a song file that sngcut wrote: after the 38 header bytes, the FORM
// length, then the data.
Bytes form_data_of(const Bytes& song_file) {
  const uint32_t length = uint32_t{song_file[38]} << 24 | uint32_t{song_file[39]} << 16 |
                          uint32_t{song_file[40]} << 8 | song_file[41];
  return Bytes(song_file.begin() + 42, song_file.begin() + 42 + length);
}

// --midi on the bundled sample: each .mid plays its song's XMIDI timeline to the millisecond;
// midicsv reads it, and WildMIDI's own conversion of the .xmi holds nothing ours lacks.
TEST_F(EndToEnd, MidiFilesOfTheBundledSamplePlayTheirSongs) {
  write_file(work_ / "GAME.DAT", read_file(SNGCUT_SAMPLE));
  const Result result = sngcut(work_, {"--midi", "GAME.DAT"});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const bool have_midicsv = on_path("midicsv"), have_wildmidi = on_path("wildmidi");
  for (int i = 0; i < 4; ++i) {
    char base[16];
    std::snprintf(base, sizeof base, "GAME%03d", i);
    const fs::path mid = work_ / (std::string(base) + ".mid");
    const fs::path xmi = work_ / (std::string(base) + ".xmi");
    const std::optional<smf::File> ours = smf::read_smf(read_file(mid));
    ASSERT_TRUE(ours.has_value()) << mid;
    const Bytes data = form_data_of(read_file(xmi));
    const std::optional<smf::Timeline> song = smf::read_xmidi(data.data(), data.size());
    ASSERT_TRUE(song.has_value()) << xmi;
    EXPECT_EQ(ours->timeline, *song) << base;

    if (have_midicsv) {
      const Result csv = run_in(root_, {"midicsv", mid.string(), (root_ / "out.csv").string()});
      EXPECT_EQ(csv.status, 0) << base << ": " << csv.err;
      EXPECT_NE(read_text(root_ / "out.csv").find("End_track"), std::string::npos) << base;
    }
    if (have_wildmidi) {
      const fs::path theirs_path = root_ / (std::string(base) + ".wildmidi.mid");
      run_in(root_, {"wildmidi", "--tomidi=" + theirs_path.string(), xmi.string()});
      const std::optional<smf::File> theirs = smf::read_smf(read_file(theirs_path));
      ASSERT_TRUE(theirs.has_value()) << base;
      // WildMIDI drops the Note Offs of notes still sounding at the end; ours keeps them, so
      // only that way round must every event match.
      for (const smf::TimedEvent& event : smf::missing_from(ours->timeline, theirs->timeline)) {
        ADD_FAILURE() << base << ": WildMIDI's " << event << " is not in ours";
      }
    }
  }
}

// --gm and --gs on the bundled sample: each .mid chooses the instruments and banks that
// WildMIDI's -g 1 and -g 2 conversion of its .xmi chooses, at the same times, and all else it
// plays is the song's own.
TEST_F(EndToEnd, GmAndGsOnTheBundledSampleChooseWildMidisInstruments) {
  REQUIRE_PROGRAM("wildmidi", "wildmidi");
  write_file(work_ / "GAME.DAT", read_file(SNGCUT_SAMPLE));
  const struct {
    const char* option;
    const char* flag;
  } modes[] = {{"--gm", "1"}, {"--gs", "2"}};
  for (const auto& mode : modes) {
    const std::string folder = mode.option + 2;
    const Result result = sngcut(work_, {"--midi", mode.option, "-o", folder, "GAME.DAT"});
    ASSERT_EQ(result.status, 0) << mode.option;
    EXPECT_EQ(result.err, "") << mode.option;
    for (int i = 0; i < 4; ++i) {
      char base[16];
      std::snprintf(base, sizeof base, "GAME%03d", i);
      const fs::path xmi = work_ / folder / (std::string(base) + ".xmi");
      const std::optional<smf::File> ours =
          smf::read_smf(read_file(work_ / folder / (std::string(base) + ".mid")));
      ASSERT_TRUE(ours.has_value()) << base << " " << mode.option;
      const fs::path theirs_path = root_ / (std::string(base) + "-g" + mode.flag + ".mid");
      const Result wildmidi = run_in(
          root_, {"wildmidi", "-g", mode.flag, "--tomidi=" + theirs_path.string(), xmi.string()});
      ASSERT_EQ(wildmidi.status, 0) << base << ": " << wildmidi.err;
      const std::optional<smf::File> theirs = smf::read_smf(read_file(theirs_path));
      ASSERT_TRUE(theirs.has_value()) << base;
      const smf::Timeline chosen = smf::instrument_choices(theirs->timeline);
      EXPECT_FALSE(chosen.empty()) << base;
      EXPECT_EQ(smf::instrument_choices(ours->timeline), chosen) << base << " " << mode.option;

      const Bytes data = form_data_of(read_file(xmi));
      const std::optional<smf::Timeline> song = smf::read_xmidi(data.data(), data.size());
      ASSERT_TRUE(song.has_value()) << base;
      EXPECT_EQ(smf::instrument_choices(ours->timeline, false),
                smf::instrument_choices(*song, false))
          << base << " " << mode.option;
    }
  }
}

}  // namespace

// --audio, judged by the fluidsynth command line, flac and ffprobe.
namespace {

const char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
#ifdef SNGCUT_AUDIO_BUILT
constexpr bool kAudioBuilt = true;
#else
constexpr bool kAudioBuilt = false;
#endif

// Skips, or fails under CI=true, where the test's SoundFont is missing.
#define REQUIRE_SOUNDFONT()                                                           \
  do {                                                                                \
    if (!kAudioBuilt) GTEST_SKIP() << "built without SNGCUT_AUDIO";                   \
    if (!fs::exists(kSoundFont)) {                                                    \
      if (in_ci()) FAIL() << kSoundFont << " is missing (Debian timgm6mb-soundfont)"; \
      GTEST_SKIP() << kSoundFont << " is missing (Debian timgm6mb-soundfont)";        \
    }                                                                                 \
  } while (false)

// The samples of a WAV file: its data chunk's bytes.
Bytes wav_samples(const fs::path& path) {
  const Bytes wav = read_file(path);
  for (size_t at = 12; at + 8 <= wav.size();) {
    const uint32_t size = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 |
                          static_cast<uint32_t>(wav[at + 7]) << 24;
    if (std::string(wav.begin() + at, wav.begin() + at + 4) == "data") {
      return Bytes(wav.begin() + at + 8, wav.begin() + std::min(wav.size(), at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// The loudest 16-bit sample among the frames from `first` to `last`.
int peak(const Bytes& samples, size_t first, size_t last) {
  int loudest = 0;
  for (size_t i = first * 4; i + 1 < samples.size() && i < last * 4; i += 2) {
    loudest = std::max(loudest, std::abs(int16_t(samples[i] | samples[i + 1] << 8)));
  }
  return loudest;
}

// The duration ffprobe reads from a file, in seconds; -1 where it reads none.
double probed_seconds(const fs::path& file) {
  const fs::path out = file.string() + ".probe";
  const std::string probe = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                            file.string() + "' > '" + out.string() + "'";
  if (std::system(probe.c_str()) != 0) return -1;
  return std::atof(read_text(out).c_str());
}

// A song of a real one's size: four channels of notes for a minute and a half.
Bytes real_sized_song() {
  fixture::SongSpec recipe;
  recipe.notes.clear();
  for (uint32_t i = 0; i < 720; ++i) {
    recipe.notes.push_back({15, static_cast<uint8_t>(i % 4 == 3 ? 9 : i % 3),
                            static_cast<uint8_t>(40 + (i * 7) % 40), 100, 40});
  }
  return fixture::song(recipe);
}

// A song whose middle loops for ever: FOR 0 before its second note, NEXT after its third.
Bytes endless_song() {
  fixture::SongSpec recipe;
  recipe.notes = {
      {0, 0, 60, 100, 240}, {240, 0, 64, 100, 240}, {240, 0, 67, 100, 240}, {240, 0, 72, 127, 600}};
  recipe.controllers = {{1, 0, 116, 0}, {3, 0, 117, 127}};
  return fixture::song(recipe);
}

}  // namespace

TEST_F(EndToEnd, AudioIsSampleForSampleTheCommandLinesRenderOfTheMidiFile) {
  SKIP_FOR_WINDOWS_BUILD();
  REQUIRE_PROGRAM("fluidsynth", "fluidsynth");
  REQUIRE_PROGRAM("flac", "flac");
  REQUIRE_SOUNDFONT();
  fixture::Blob blob;
  blob.bytes(read_file(SNGCUT_SAMPLE)).song(real_sized_song());
  write_file(work_ / "GAME.DAT", blob.data());
  ASSERT_EQ(sngcut(work_, {"-q", "-o", "mid", "--midi", "--gm", "--loops=2", "GAME.DAT"}).status,
            0);
  ASSERT_EQ(
      sngcut(work_, {"-q", "-T", "2", "--audio=wav", "--soundfont", kSoundFont, "GAME.DAT"}).status,
      0);
  ASSERT_EQ(
      sngcut(work_, {"-q", "-o", "flac", "--audio=flac", "--soundfont", kSoundFont, "GAME.DAT"})
          .status,
      0);
  for (int i = 0; i < 5; ++i) {
    const std::string name = "GAME00" + std::to_string(i);
    SCOPED_TRACE(name);
    const fs::path judged = work_ / (name + ".judge.wav");
    const std::string render = "fluidsynth -ni -F '" + judged.string() + "' -r 44100 " +
                               kSoundFont + " '" + (work_ / "mid" / (name + ".mid")).string() +
                               "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(render.c_str()), 0);
    const Bytes expected = wav_samples(judged);
    ASSERT_GT(peak(expected, 0, expected.size() / 4), 300) << "silent";
    EXPECT_TRUE(wav_samples(work_ / (name + ".wav")) == expected);
    const fs::path decoded = work_ / (name + ".flac.wav");
    const std::string decode = "flac -s -d -f -o '" + decoded.string() + "' '" +
                               (work_ / "flac" / (name + ".flac")).string() + "'";
    ASSERT_EQ(std::system(decode.c_str()), 0);
    EXPECT_TRUE(wav_samples(decoded) == expected);
  }
}

TEST_F(EndToEnd, LossyAudioLastsAsLongAsTheWav) {
  SKIP_FOR_WINDOWS_BUILD();
  REQUIRE_PROGRAM("ffprobe", "ffmpeg");
  REQUIRE_SOUNDFONT();
  write_file(work_ / "GAME.DAT", read_file(SNGCUT_SAMPLE));
  for (const char* format : {"wav", "ogg", "opus", "mp3"}) {
    ASSERT_EQ(sngcut(work_,
                     {"-q", "--audio", format, "--soundfont", kSoundFont, "-o", format, "GAME.DAT"})
                  .status,
              0);
  }
  const double seconds = probed_seconds(work_ / "wav" / "GAME002.wav");
  ASSERT_GT(seconds, 1);
  for (const char* format : {"ogg", "opus", "mp3"}) {
    SCOPED_TRACE(format);
    EXPECT_NEAR(probed_seconds(work_ / format / (std::string("GAME002.") + format)), seconds, 0.1);
  }
}

TEST_F(EndToEnd, AnEndlessLoopPlaysTwiceAndFadesOut) {
  SKIP_FOR_WINDOWS_BUILD();
  REQUIRE_SOUNDFONT();
  fixture::Blob blob;
  blob.filler(10).song(endless_song());
  write_file(work_ / "L.DAT", blob.data());
  const auto render = [&](const char* folder, const char* loops, const char* fade) {
    EXPECT_EQ(sngcut(work_, {"-q", "-o", folder, "--audio=wav", loops, fade, "--soundfont",
                             kSoundFont, "L.DAT"})
                  .status,
              0);
    return wav_samples(work_ / folder / "L000.wav");
  };
  const Bytes once = render("once", "--loops=1", "--fade=0");
  const Bytes plain = render("plain", "--loops=2", "--fade=0");
  const Bytes faded = render("faded", "--loops=2", "--fade=6");
  // The loop's body is two notes of 2 s: played again, the song lasts 4 s longer.
  const size_t frames = plain.size() / 4;
  ASSERT_EQ(faded.size(), plain.size());
  EXPECT_NEAR(double(frames - once.size() / 4) / 44100, 4.0, 0.05);
  // As it was up to the fade's 6 s, then each sample the same made quieter.
  const size_t fade_start = frames - 6 * 44100;
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + fade_start * 4, faded.begin()));
  const auto loudness = [&](const Bytes& samples) {
    double sum = 0;
    for (size_t i = fade_start * 4; i + 1 < samples.size(); i += 2) {
      sum += std::abs(int16_t(samples[i] | samples[i + 1] << 8));
    }
    return sum;
  };
  ASSERT_GT(loudness(plain), 1e6) << "the song sounds in the fade";
  EXPECT_LT(loudness(faded), loudness(plain) * 0.95);
  for (size_t i = fade_start * 4; i + 1 < plain.size(); i += 2) {
    ASSERT_LE(std::abs(int16_t(faded[i] | faded[i + 1] << 8)),
              std::abs(int16_t(plain[i] | plain[i + 1] << 8)) + 1)
        << i;
  }
}

TEST_F(EndToEnd, ASoundFontThatCantBeLoadedStopsTheRunBeforeItReads) {
  SKIP_FOR_WINDOWS_BUILD();
  if (!kAudioBuilt) GTEST_SKIP() << "built without SNGCUT_AUDIO";
  write_file(work_ / "GAME.DAT", read_file(SNGCUT_SAMPLE));
  write_file(work_ / "fake.sf2", Bytes(5000, 'x'));
  const struct {
    const char* soundfont;
    const char* reason;
  } cases[] = {{"missing.sf2", "No such file or directory"}, {"fake.sf2", "is not a SoundFont"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.soundfont);
    const Result result = sngcut(work_, {"--audio=ogg", "--soundfont", test.soundfont, "GAME.DAT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("sngcut: ") + test.soundfont + ": " + test.reason + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(names_in(work_), (std::set<std::string>{"GAME.DAT", "fake.sf2"}));
  }
}

TEST_F(EndToEnd, AFullDiskMidAudioFileLeavesNoneOfIt) {
  SKIP_FOR_WINDOWS_BUILD();
  REQUIRE_SOUNDFONT();
  write_file(work_ / "GAME.DAT", read_file(SNGCUT_SAMPLE));
  SpawnSetting limited;
  limited.limit_file_size = 100000;  // the song files fit, not one of the WAVs (over 500 KB)
  const Result result = finish(
      spawn(work_, command({"-q", "--audio=wav", "--soundfont", kSoundFont, "GAME.DAT"}), limited));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Error writing output file!\nsngcut: GAME00"), std::string::npos)
      << result.err;
  for (const std::string& name : names_in(work_)) {
    EXPECT_EQ(name.find(".wav"), std::string::npos) << name;
  }
}

// A signal while a worker renders a song: the audio file it writes over an old one, under a
// temporary name, is removed by the handler on the run's thread, and the old file stays.
TEST_F(EndToEnd, ASignalWhileAudioIsRenderedLeavesNoneOfIt) {
  SKIP_FOR_WINDOWS_BUILD();
  REQUIRE_SOUNDFONT();
  fixture::Blob blob;
  blob.filler(10).song(endless_song());
  write_file(work_ / "LOOP.DAT", blob.data());
  write_file(work_ / "LOOP000.wav", Bytes(10, 'o'));
  // 127 plays of its endless loop: minutes of sound, seconds of rendering.
  const Child child = spawn(
      work_, command({"-q", "--audio=wav", "--loops=127", "--soundfont", kSoundFont, "LOOP.DAT"}));
  const fs::path temporary = work_ / "LOOP000.wav.tmp";
  for (int waited = 0; waited < 2000 && !fs::exists(temporary); ++waited) usleep(10000);
  ASSERT_TRUE(fs::exists(temporary)) << "the audio file was never begun";
  kill(child.pid, SIGTERM);
  bool killed = false;
  const Result result = finish(child, &killed);
  EXPECT_TRUE(killed) << result.err;
  EXPECT_EQ(result.status, 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(read_file(work_ / "LOOP000.wav"), Bytes(10, 'o'));
}

TEST_F(EndToEnd, JsonNamesTheAudioFileInTheSongsOrder) {
  SKIP_FOR_WINDOWS_BUILD();
  REQUIRE_SOUNDFONT();
  write_file(work_ / "GAME.DAT", read_file(SNGCUT_SAMPLE));
  const Result result =
      sngcut(work_, {"-j", "-T", "4", "--audio=wav", "--soundfont", kSoundFont, "GAME.DAT"});
  ASSERT_EQ(result.status, 0) << result.err;
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string field = "\"audio_file\":\"GAME00" + std::to_string(i) + ".wav\"";
    at = result.out.find(field, at);
    EXPECT_NE(at, std::string::npos) << field;
  }
}

}  // namespace sngcut
