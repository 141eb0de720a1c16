// libFuzzer target: any bytes as a source that may be an archive or compressed stream, searched
// with -o out: the run ends with status 0 or 1, and writes nothing outside out/.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_disk.h"
#include "tool_run.h"
#include "xmi_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sngcut;
  FakeDisk disk;
  disk.add_file("A", fixture::Bytes(data, data + size));
  const ToolRun run = run_tool(disk, {"-q", "-o", "out", "A"});
  if (run.status != 0 && run.status != 1) std::abort();
  for (const auto& [name, contents] : disk.files) {
    if (name != "A" && name.rfind("out/", 0) != 0) {
      std::fprintf(stderr, "written outside out/: %s\n", name.c_str());
      std::abort();
    }
  }
  return 0;
}
