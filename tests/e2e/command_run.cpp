// Commands run in a folder with their output kept in files.
#include "command_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_helpers.h"

namespace sngcut {

namespace fs = std::filesystem;

// Forks and, in the child, sets up files, signals and limits before exec. The parent returns at
// once, so each Child needs one finish() to reap it and collect its output.
Child spawn(const fs::path& folder, const std::vector<std::string>& args,
            const SpawnSetting& setting) {
  // With folder /t/work the files are /t/stdout and /t/stderr, outside the folder whose contents a
  // test may list.
  const fs::path output_folder =
      setting.output_folder.empty() ? folder.parent_path() : setting.output_folder;
  Child started{-1, output_folder / "stdout", output_folder / "stderr"};
  started.pid = fork();
  if (started.pid == 0) {
    const int out = setting.out >= 0
                        ? setting.out
                        : open(started.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(started.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both files are opened before chdir, so relative output paths still resolve against the
    // parent's current folder.
    if (out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(127);
    if (setting.in >= 0) dup2(setting.in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // An ignored signal stays ignored across exec, whereas a handler would be reset.
    for (int signal_number : setting.ignored) signal(signal_number, SIG_IGN);
    const rlim_t limit_file_size = setting.limit_file_size;
    if (limit_file_size > 0) {
      const struct rlimit limit = {limit_file_size, limit_file_size};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when exec fails; _exit skips the exit handlers and buffered output copied from
    // the parent by fork.
    _exit(127);
  }
  return started;
}

Result finish(const Child& child, bool* killed_by_signal) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  if (killed_by_signal != nullptr) *killed_by_signal = WIFSIGNALED(status);
  Result result;
  // SIGTERM, 15, gives 143; killed_by_signal tells that from a plain exit with 143.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (fs::exists(child.out_path)) result.out = read_text(child.out_path);
  result.err = read_text(child.err_path);
  return result;
}

Result run_in(const fs::path& folder, const std::vector<std::string>& args,
              const SpawnSetting& setting) {
  return finish(spawn(folder, args, setting));
}

}  // namespace sngcut
