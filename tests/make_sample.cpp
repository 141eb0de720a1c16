// Writes the bundled sample source, so that it can be remade from the fixture builder.
#include <cstdio>

#include "xmi_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_sample PATH\n", stderr);
    return 1;
  }
  const fixture::Bytes sample = fixture::sample_source();
  FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || std::fwrite(sample.data(), 1, sample.size(), file) != sample.size() ||
      std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
