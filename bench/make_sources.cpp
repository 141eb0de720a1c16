// Writes the benchmark's sources into a folder: make_sources FOLDER SIZE_MIB.
// SIZE_MIB sets the large sources (1024 for the real run); the worst cases get a quarter of it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

#include "xmi_fixture.h"

namespace sngcut {
namespace {

using fixture::Bytes;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// A file written in pieces of `piece` bytes, each one write() of its own: how a file is written
// decides how the page cache holds it (in folios as large as the writes, up to some MiB), and
// so how fast it is read back.
class Output {
 public:
  explicit Output(const std::string& path, size_t piece = kMiB)
      : path_(path), file_(std::fopen(path.c_str(), "wb")), piece_(piece) {
    if (file_ == nullptr || std::setvbuf(file_, nullptr, _IONBF, 0) != 0) fail();
  }
  ~Output() {
    if (std::fclose(file_) != 0) fail();
  }
  void write(const uint8_t* data, size_t size) {
    for (size_t at = 0; at < size; at += piece_) {
      const size_t count = std::min(piece_, size - at);
      if (std::fwrite(data + at, 1, count, file_) != count) fail();
    }
  }
  void write(const Bytes& bytes) { write(bytes.data(), bytes.size()); }
  void seek(int64_t offset) {
    if (fseeko(file_, offset, SEEK_SET) != 0) fail();
  }

 private:
  [[noreturn]] void fail() {
    std::perror(path_.c_str());
    std::exit(1);
  }
  std::string path_;
  FILE* file_;
  size_t piece_;
};

// `size` bytes of `fill` with `songs` songs spread evenly through them, written `piece` bytes
// at a time.
void spread_songs(const std::string& path, uint64_t size, int songs, bool random_fill,
                  size_t piece = kMiB) {
  Output out(path, piece);
  std::mt19937_64 random(42);
  Bytes chunk(kMiB);
  const Bytes song = fixture::song_of_length(4000);
  const uint64_t gap = size / songs - song.size();
  for (int i = 0; i < songs; ++i) {
    for (uint64_t left = gap; left > 0;) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
      if (random_fill) {
        for (size_t j = 0; j + 8 <= count; j += 8) {
          const uint64_t value = random();
          for (int k = 0; k < 8; ++k) chunk[j + k] = static_cast<uint8_t>(value >> (8 * k));
        }
      }
      out.write(chunk.data(), count);
      left -= count;
    }
    out.write(song);
  }
}

// One song of `size` bytes whose notes all begin at once and sound until its end: the most a
// MIDI conversion has to keep in mind.
void long_notes(const std::string& path, uint64_t size) {
  const Bytes note{0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F};  // 2^28 - 1 ticks long
  const Bytes end{0xFF, 0x2F, 0};
  const uint64_t room = size - 8 - fixture::song_of_events({}).size() - end.size();
  Bytes events;
  events.reserve(static_cast<size_t>(room + end.size()));
  for (uint64_t i = 0; i < room / note.size(); ++i) fixture::append(events, note);
  fixture::append(events, end);
  const Bytes data = fixture::song_of_events(events);
  Bytes song;
  fixture::append(song, std::string("FORM"));
  fixture::put_be32(song, static_cast<uint32_t>(data.size()));
  Output out(path);
  out.write(song);
  out.write(data);
}

// `size` bytes of `pattern` repeated.
void repeat(const std::string& path, uint64_t size, const Bytes& pattern) {
  Output out(path);
  Bytes chunk;
  while (chunk.size() < kMiB) fixture::append(chunk, pattern);
  for (uint64_t written = 0; written < size; written += chunk.size()) {
    out.write(chunk.data(), static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - written)));
  }
}

}  // namespace
}  // namespace sngcut

int main(int argc, char** argv) {
  using namespace sngcut;
  if (argc != 3) {
    std::fputs("usage: make_sources FOLDER SIZE_MIB\n", stderr);
    return 1;
  }
  const std::string folder = argv[1];
  const uint64_t size = std::strtoull(argv[2], nullptr, 10) * kMiB;

  spread_songs(folder + "/random.bin", size, 100, true);
  spread_songs(folder + "/random-4k.bin", size, 100, true, 4096);
  spread_songs(folder + "/zeros.bin", size, 100, false);
  spread_songs(folder + "/quarter-random.bin", size / 4, 1, true);
  spread_songs(folder + "/small.bin", kMiB, 1, true);
  for (const int count : {10000, 100000}) {  // songs of 1 KiB, back to back
    Output out(folder + "/songs-" + std::to_string(count) + ".bin");
    const Bytes song = fixture::song_of_length(1024 - 8);
    Bytes songs;
    for (int i = 0; i < count; ++i) fixture::append(songs, song);
    out.write(songs);
  }
  // Holes, and one song near the end: 4 times the size, and 64 MiB.
  for (const auto& sparse :
       {std::make_pair("/sparse.bin", 4 * size), std::make_pair("/sparse-64m.bin", 64 * kMiB)}) {
    Output out(folder + sparse.first);
    const Bytes song = fixture::song_of_length(4000);
    out.seek(static_cast<int64_t>(sparse.second - song.size() - 1000));
    out.write(song);
    out.write(Bytes(1000));
  }
  repeat(folder + "/x-run.bin", size / 4, {'X'});
  repeat(folder + "/xmidtim.bin", size / 4, {'X', 'M', 'I', 'D', 'T', 'I', 'M'});
  repeat(folder + "/empty-songs.bin", size / 4, fixture::bare_marker(0));
  long_notes(folder + "/long-notes.bin", size / 16);  // 64 MiB, the largest song --midi takes
  return 0;
}
