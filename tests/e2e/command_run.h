// Runs a command as a shell would, in a folder, and keeps what it printed: for the tests that
// run the built binary and the real tools beside it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sngcut {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// A running command whose standard output and error go to files.
struct Child {
  pid_t pid;
  std::filesystem::path out_path;
  std::filesystem::path err_path;
};

// How a child is started besides its arguments.
struct SpawnSetting {
  rlim_t limit_file_size = 0;     // > 0: RLIMIT_FSIZE
  int in = -1;                    // its standard input, if not this process's
  int out = -1;                   // its standard output, if not the file it is given
  std::vector<int> ignored = {};  // signals it starts with ignored, as under nohup
  // Where its "stdout" and "stderr" go: beside its folder unless told.
  std::filesystem::path output_folder = {};
};

// Starts `args` (found on PATH) in `folder`.
Child spawn(const std::filesystem::path& folder, const std::vector<std::string>& args,
            const SpawnSetting& setting = {});

// Waits for the child; a signal that ended it gives status 128 + its number, as a shell shows.
Result finish(const Child& child, bool* killed_by_signal = nullptr);

Result run_in(const std::filesystem::path& folder, const std::vector<std::string>& args,
              const SpawnSetting& setting = {});

}  // namespace sngcut
