// Writes the bundled sample source, so that it can be remade from the fixture builder; or, given
// a size and a song length, a file of songs back to back, as the page's benchmark reads.
#include <cstdio>
#include <cstdlib>

#include "xmi_fixture.h"

namespace sngcut {
namespace {

bool write_all(FILE* file, const fixture::Bytes& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace
}  // namespace sngcut

int main(int argc, char** argv) {
  using namespace sngcut;
  if (argc != 2 && argc != 4) {
    std::fputs("usage: make_sample PATH [SIZE_MIB SONG_BYTES]\n", stderr);
    return 1;
  }
  FILE* file = std::fopen(argv[1], "wb");
  bool ok = file != nullptr;
  if (argc == 2) {
    ok = ok && write_all(file, fixture::sample_source());
  } else {
    // Songs of SONG_BYTES (their FORM chunks whole) until SIZE_MIB is reached.
    const uint64_t size = std::strtoull(argv[2], nullptr, 10) << 20;
    const auto song_bytes = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const fixture::Bytes song = fixture::song_of_length(song_bytes - 8);
    for (uint64_t written = 0; ok && written + song.size() <= size; written += song.size()) {
      ok = write_all(file, song);
    }
  }
  if (!ok || std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
