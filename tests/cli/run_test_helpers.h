// What the tests of whole runs share: the tool run on the in-memory disk, and the report line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fake_disk.h"
#include "test_helpers.h"
#include "tool_run.h"

namespace sngcut {

inline ToolRun run(FakeDisk& disk, std::vector<const char*> args) {
  return run_tool(disk, args);
}

inline std::string report(int64_t marker, uint32_t length) {
  return report_line(marker, length);
}

}  // namespace sngcut
