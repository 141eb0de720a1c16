// Tests of the front end: usage, help, version, mistakes and the messages of a failed run.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "fake_disk.h"
#include "tool_run.h"
#include "xmi_fixture.h"

namespace sngcut {

namespace {

std::string read_all(FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

TEST(FrontEnd, WithoutArgumentsPrintsUsage) {
  FakeDisk disk;
  const ToolRun output = run_tool(disk, {});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err, "Usage: sngcut <sourcefile> [minsize]\nTry 'sngcut --help'.\n");
}

// Report lines that can't be written are a failure, but no reason to lose songs; a list that
// can't be written is all there was to do.
TEST(FrontEnd, AFailedReportIsNoSuccess) {
  fixture::Blob blob;
  blob.filler(20).song(fixture::song_of_length(300)).filler(5000).song(fixture::song_of_length(99));
  struct {
    std::vector<const char*> args;
    size_t files;
  } const cases[] = {
      {{"sngcut", "G.DAT"}, 3},
      {{"sngcut", "--midi", "G.DAT"}, 5},
      {{"sngcut", "--list", "G.DAT"}, 1},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.max_read = 64;
    disk.add_file("G.DAT", blob.data());
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    FILE* err = std::tmpfile();
    EXPECT_EQ(run_sngcut(static_cast<int>(c.args.size()), c.args.data(), disk, full, err), 1);
    std::fclose(full);
    EXPECT_EQ(read_all(err),
              "Error writing standard output!\n"
              "sngcut: standard output: No space left on device\n")
        << c.args[1];
    EXPECT_EQ(disk.files.size(), c.files) << c.args[1];
    if (c.args[1] == std::string("--list")) {
      // Less the reads of the look at what the source is, on a disk of the same file.
      FakeDisk looked_at;
      looked_at.max_read = disk.max_read;
      looked_at.add_file("G.DAT", blob.data());
      classify_source(looked_at, {"G.DAT", {}, {}});
      EXPECT_LT(disk.calls(FakeDisk::kRead) - looked_at.calls(FakeDisk::kRead), 10)
          << "read on after the first report failed";
    }
  }
}

TEST(FrontEnd, MistakesAreReportedAndNothingIsWritten) {
  struct {
    std::vector<const char*> args;
    std::string err;
  } const cases[] = {
      {{"--bogus", "G.DAT"}, "sngcut: unknown option '--bogus'\nTry 'sngcut --help'.\n"},
      {{"-x", "G.DAT"}, "sngcut: unknown option '-x'\nTry 'sngcut --help'.\n"},
      {{"-qx", "G.DAT"}, "sngcut: unknown option '-x'\nTry 'sngcut --help'.\n"},
      {{"--list=yes", "G.DAT"},
       "sngcut: option '--list' doesn't allow an argument\nTry 'sngcut --help'.\n"},
      {{"G.DAT", "-o"}, "sngcut: option '-o' needs a folder\nTry 'sngcut --help'.\n"},
      {{"-o"}, "sngcut: option '-o' needs a folder\nTry 'sngcut --help'.\n"},
      {{"--output-dir"}, "sngcut: option '--output-dir' needs a folder\nTry 'sngcut --help'.\n"},
      {{"--output-dir=", "G.DAT"},
       "sngcut: option '--output-dir' needs a folder\nTry 'sngcut --help'.\n"},
      {{}, "Usage: sngcut <sourcefile> [minsize]\nTry 'sngcut --help'.\n"},
      {{"-q"}, "Usage: sngcut <sourcefile> [minsize]\nTry 'sngcut --help'.\n"},
      {{"--"}, "Usage: sngcut <sourcefile> [minsize]\nTry 'sngcut --help'.\n"},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.add_file("G.DAT", fixture::song_of_length(300));
    const ToolRun output = run_tool(disk, c.args);
    const std::string context = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(output.err, c.err) << context;
    EXPECT_EQ(output.status, c.err.empty() ? 0 : 1) << context;
    if (!c.err.empty()) {
      EXPECT_EQ(output.out, "") << context;
      EXPECT_EQ(disk.files.size(), 1u) << context;
    }
  }
}

// The help fits a terminal of 80 columns, and says what the README says of the threads' range,
// the minimum and the exit statuses.
TEST(FrontEnd, HelpFitsEightyColumnsAndGivesTheRangesAndStatuses) {
  FakeDisk disk;
  const std::string help = run_tool(disk, {"--help"}).out;
  size_t line_number = 1;
  for (size_t start = 0; start < help.size(); ++line_number) {
    const size_t end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    EXPECT_LE(line.size(), 79u) << "line " << line_number << ": " << line;
    start = end == std::string::npos ? help.size() : end + 1;
  }
  for (const char* said :
       {"N threads, 1 to 64;\n", "0 (the default)", "FORM length is over N bytes",
        "a folder needs -o unless", "\n  0      every source", "\n  128+N  signal N"}) {
    EXPECT_NE(help.find(said), std::string::npos) << said;
  }
}

TEST(FrontEnd, HelpAndVersionGoToStandardOutput) {
  for (const char* option : {"-h", "--help"}) {
    FakeDisk disk;
    const ToolRun output = run_tool(disk, {option});
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.err, "");
    for (const char* mentioned :
         {"--output-dir=DIR", "--list", "--quiet", "--midi", "--help", "--version"}) {
      EXPECT_NE(output.out.find(mentioned), std::string::npos) << mentioned;
    }
  }
  for (const char* option : {"-V", "--version"}) {
    FakeDisk disk;
    const ToolRun output = run_tool(disk, {option});
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.out.substr(0, output.out.find('\n') + 1), "sngcut " SNGCUT_VERSION "\n");
    EXPECT_NE(output.out.find("\nLicense MIT"), std::string::npos) << output.out;
  }
}

}  // namespace

}  // namespace sngcut
