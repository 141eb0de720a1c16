// What several test files share: the expected report line, files read and written whole, a
// temporary folder, and the rule for an external program that a test needs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sngcut {

// The report line of the song whose marker is at `marker` and whose FORM length is `length`.
std::string report_line(int64_t marker, uint32_t length);

// A file's bytes, or its text; empty where it can't be read.
std::vector<uint8_t> read_file(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);
// Writes `bytes` as the file `path`, making its folders first.
void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A new empty folder under /tmp, removed with everything in it at the end of the test.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix = "sngcut-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whether `program` is an executable in a folder of PATH.
bool on_path(const std::string& program);
// Whether CI=true: there a missing judge is a failure, not a reason to skip.
bool in_ci();

// Skips the test where `program` is missing, naming the Debian package that has it; under
// CI=true the test fails instead, so that CI can't pass without its judges.
#define REQUIRE_PROGRAM(program, package)                                                 \
  do {                                                                                    \
    if (!on_path(program)) {                                                              \
      if (in_ci()) FAIL() << program << " is not installed (Debian package " package ")"; \
      GTEST_SKIP() << program << " is not installed (Debian package " package ")";        \
    }                                                                                     \
  } while (false)

}  // namespace sngcut
