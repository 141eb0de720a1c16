// Catches standard output and error in memory streams.
#include "tool_run.h"

#include <cstdio>
#include <cstdlib>

#include "cli/archive_plan.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "cli/run.h"
#include "cli/settings.h"
#include "cli/source_plan.h"

namespace sngcut {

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

ToolRun run_with_change(Disk& disk, std::vector<const char*> args,
                        const std::function<void()>& meanwhile) {
  args.insert(args.begin(), "sngcut");
  Options options;
  const std::string problem = parse_options(static_cast<int>(args.size()), args.data(), &options);
  const Settings settings = settings_for(options);
  std::vector<Source> sources;
  std::string refused = problem.empty() ? plan_sources(disk, settings.plan, &sources) : problem;
  if (refused.empty()) refused = classify_sources(disk, settings.archives, &sources);
  if (!refused.empty()) return {1, "", refused};
  meanwhile();
  MemoryStream out, err;
  const RunOutcome outcome = run_sources(disk, settings.run, sources, out.file(), err.file());
  std::fputs(message_for(outcome.failure).c_str(), err.file());
  const int status = outcome.failure || outcome.totals.sources_failed > 0 ? 1 : 0;
  return {status, out.close(), err.close()};
}

}  // namespace sngcut
