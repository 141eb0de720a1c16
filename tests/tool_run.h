// Runs the tool's command line on an in-memory disk and catches what it prints.
#pragma once

#include <string>
#include <vector>

#include "fake_disk.h"
#include "find/scan_tuning.h"

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// `args` without the program's name.
ToolRun run_tool(FakeDisk& disk, std::vector<const char*> args,
                 const ScanTuning& tuning = ScanTuning{});
