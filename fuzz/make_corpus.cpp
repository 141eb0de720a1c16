// Writes the fuzzers' seed inputs: make_corpus RUN_FOLDER SONG_FOLDER, the whole runs' seeds
// (differential_fuzzer) into the first, songs' FORM data (song_fuzzer) into the second.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xmi_fixture.h"

namespace sngcut {
namespace {

using fixture::Bytes;

void write_file(const std::string& path, const Bytes& seed) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(seed.data(), 1, seed.size(), file) != seed.size() ||
      std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// The seed `path` for the sequential scan, and `path`-parallel for 3 workers on blocks of 18
// bytes, with files that have no name.
void write_seed(const std::string& path, uint8_t read_size, uint8_t minimum, const Bytes& source,
                bool all = false) {
  const uint8_t with_all = all ? 1 : 0;
  for (const uint8_t scan : {uint8_t{0}, uint8_t{0x80 | 0x21 << 1}}) {
    Bytes seed{read_size, minimum, static_cast<uint8_t>(scan | with_all)};
    fixture::append(seed, source);
    write_file(scan == 0 ? path : path + "-parallel", seed);
  }
}

// Songs that use what the event walk reads: every kind of event, loops, each first chunk, no
// tempo or End of Track, and one cut short.
void write_song_seeds(const std::string& folder) {
  const fixture::SongSpec plain;
  write_file(folder + "plain", fixture::form_data(fixture::song(plain)));
  fixture::SongSpec looping;
  looping.chunks = {"EVNT"};
  looping.controllers = {{0, 0, 116, 2}, {1, 9, 116, 0}, {3, 9, 117, 127}, {3, 0, 117, 127}};
  write_file(folder + "loops", fixture::form_data(fixture::song(looping)));
  fixture::SongSpec bare;
  bare.chunks = {"RBRN", "TIMB", "EVNT"};
  bare.tempo = 0;
  bare.end_of_track = false;
  bare.text = "odd";
  write_file(folder + "no-tempo-no-end", fixture::form_data(fixture::song(bare)));
  write_file(
      folder + "every-event",
      fixture::song_of_events({0xFF, 0x51, 3,    0x07, 0xA1, 0x20, 0xF0, 2,    0x7E, 0xF7, 0x80,
                               60,   64,   0xA1, 60,   10,   0xB2, 7,    100,  0xC3, 5,    0xD4,
                               9,    0xE5, 0,    64,   0x96, 60,   0,    0x81, 0x00, 0x7F, 0x97,
                               61,   90,   5,    0xFF, 0x01, 2,    'h',  'i',  0xFF, 0x2F, 0}));
  const Bytes song = fixture::form_data(fixture::song_of_length(301));
  write_file(folder + "cut-short", Bytes(song.begin(), song.end() - 40));
}

}  // namespace
}  // namespace sngcut

int main(int argc, char** argv) {
  using namespace sngcut;
  if (argc != 3) {
    std::fputs("usage: make_corpus RUN_FOLDER SONG_FOLDER\n", stderr);
    return 1;
  }
  write_song_seeds(std::string(argv[2]) + "/");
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
  fixture::SongSpec evnt_first;
  evnt_first.chunks = {"EVNT"};
  fixture::Blob every_first_chunk;
  every_first_chunk.song(fixture::song(evnt_first)).filler(9).song(song);
  every_first_chunk.bytes(fixture::bare_marker(20, "RBRN")).bytes(fixture::bare_marker(3, "EVNT"));
  write_seed(folder + "every-first-chunk", 5, 0, every_first_chunk.data(), true);
  return 0;
}
