// Writes the fuzzer's seed inputs into a folder: make_corpus FOLDER.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xmi_fixture.h"

namespace {

using fixture::Bytes;

void write_seed_for(const std::string& path, uint8_t read_size, uint8_t minimum, uint8_t scan,
                    const Bytes& source) {
  Bytes seed{read_size, minimum, scan};
  fixture::append(seed, source);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(seed.data(), 1, seed.size(), file) != seed.size() ||
      std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// The seed `path` for the sequential scan, and `path`-parallel for 3 workers on blocks of 17
// bytes, with files that have no name.
void write_seed(const std::string& path, uint8_t read_size, uint8_t minimum, const Bytes& source) {
  write_seed_for(path, read_size, minimum, 0, source);
  write_seed_for(path + "-parallel", read_size, minimum, 0xC1, source);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_corpus FOLDER\n", stderr);
    return 1;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const Bytes song = fixture::song_of_length(fixture::shortest_song_length());
  fixture::Blob two_songs;
  two_songs.filler(30).song(song).text("XMX").song(fixture::song_of_length(101)).filler(5);
  write_seed(folder + "two-songs", 6, 0, two_songs.data());
  write_seed(folder + "one-song-whole-reads", 0xFF, 0, song);
  write_seed(folder + "cut-short", 2, 0, Bytes(song.begin(), song.end() - 9));
  Bytes empties;
  for (uint32_t length : {0u, 1u, 2u, 0x58u, 0xFFFFu, 0x10000u}) {
    fixture::append(empties, fixture::bare_marker(length));
  }
  write_seed(folder + "edge-lengths", 0, 0xFF, empties);
  write_seed(folder + "marker-at-start", 3, 0xFF, fixture::bare_marker(4));
  return 0;
}
