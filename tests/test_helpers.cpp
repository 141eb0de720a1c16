// Helpers shared by the unit and end-to-end tests.
#include "test_helpers.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace sngcut {

namespace fs = std::filesystem;

// Builds the report text tests expect, moves whole files between disk and memory, and gives tests
// a folder that lasts as long as its object. Two more helpers read the environment, to tell which
// programs can be run and whether this is a CI run.
std::string report_line(int64_t marker, uint32_t length) {
  return "Found xmi-song at position: " + std::to_string(marker - 2) +
         ", length: " + std::to_string(int64_t{length} + 2) + " Bytes\n";
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const fs::path& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  // A bare file name has no parent, so there is no folder to make.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp fills in the X's in place, so it needs the string's own writable buffer.
  if (mkdtemp(&pattern[0]) == nullptr) throw fs::filesystem_error("mkdtemp", std::error_code());
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // With an error code, remove_all reports a failure there instead of throwing out of the
  // destructor.
  fs::remove_all(path_, ignored);
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) {
      return true;
    }
    // Steps past the colon; after the last entry this is size + 1, which ends the loop.
    start = end + 1;
  }
  return false;
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

}  // namespace sngcut
