// libFuzzer target: a whole run on the fuzzer's bytes must do what the plain model says.
// The first byte picks how many bytes a read hands out, the second the minimum song length, the
// third's low bit whether the run is given --all.
#include <cstdio>
#include <cstdlib>

#include "reference_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t max_read = data[0] < 0xF0 ? size_t{1} + data[0] % 32 : size_t{1} << 20;
  const int64_t minimum = static_cast<int8_t>(data[1]);
  const bool all = (data[2] & 1) != 0;
  const fixture::Bytes source(data + 3, data + size);
  const std::string difference = compare_with_model(source, minimum, max_read, all);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
