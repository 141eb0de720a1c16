// libFuzzer target: a whole run on the fuzzer's bytes must do what the plain model says.
// The first byte picks how many bytes a read hands out, the second the minimum song length, the
// third the run: its low bit whether it is given --all; the next six bits the scan, below 0x20
// the sequential one, else a parallel one with 2 to 5 workers on blocks of 16 to 78 bytes; its
// top bit whether the disk makes files with no name.
#include <cstdio>
#include <cstdlib>

#include "reference_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sngcut;
  if (size < 3) return 0;
  RunSetting setting;
  setting.max_read = data[0] < 0xF0 ? size_t{1} + data[0] % 32 : size_t{1} << 20;
  const int64_t minimum = static_cast<int8_t>(data[1]);
  setting.all = (data[2] & 1) != 0;
  const uint8_t scan = (data[2] >> 1) & 0x3F;
  if (scan >= 0x20) {
    setting.workers = 2 + scan % 4;
    setting.block_size = 16 + (scan - 0x20) * 2;
  }
  setting.unnamed_files = (data[2] & 0x80) != 0;
  const fixture::Bytes source(data + 3, data + size);
  const std::string difference = compare_with_model(source, minimum, setting);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
