// Runs the tool's command line on an in-memory disk and catches what it prints.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fake_disk.h"
#include "find/scan_tuning.h"

namespace sngcut {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// `args` without the program's name.
ToolRun run_tool(FakeDisk& disk, std::vector<const char*> args,
                 const ScanTuning& tuning = ScanTuning{});

// Plans the run of `args` on `disk` (any disk) and tells which sources are archives, calls
// `meanwhile`, then runs the plan: for what changes on the disk between a folder's listing and
// the opening of its files. A refused plan is not run.
ToolRun run_with_change(Disk& disk, std::vector<const char*> args,
                        const std::function<void()>& meanwhile);

}  // namespace sngcut
