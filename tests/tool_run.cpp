// Catches standard output and error in memory streams.
#include "tool_run.h"

#include <cstdio>
#include <cstdlib>

#include "cli/cli.h"

namespace {

// A stream whose text ends up in a string.
class MemoryStream {
 public:
  MemoryStream() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryStream() { std::free(data_); }
  FILE* file() { return file_; }
  std::string close() {
    std::fclose(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
};

}  // namespace

ToolRun run_tool(FakeDisk& disk, std::vector<const char*> args, const ScanTuning& tuning) {
  args.insert(args.begin(), "sngcut");
  MemoryStream out, err;
  const int status =
      run_sngcut(static_cast<int>(args.size()), args.data(), disk, out.file(), err.file(), tuning);
  return {status, out.close(), err.close()};
}
