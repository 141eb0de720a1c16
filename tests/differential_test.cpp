// The real scanner, reading through the disk in small and odd blocks, against the plain model,
// on thousands of sources dense with markers, parts of markers and edge-value lengths.
#include <gtest/gtest.h>

#include <random>

#include "reference_model.h"
#include "xmi_fixture.h"

namespace {

using fixture::Bytes;

// Lengths at the edges: empty, inside the marker, a low byte that is an "X", around 64 KiB and
// past any source here.
const uint32_t kEdgeLengths[] = {0,      1,    2,     3,          7,         8,
                                 9,      0x58, 0x158, 0xFFFF,     0x10000,   0x10001,
                                 0x5858, 300,  301,   0x7FFFFFFF, 0xFFFFFFFF};

const char* const kFirstChunks[] = {"TIMB", "EVNT", "RBRN"};

// TIMB half the time, so that the classic marker stays as dense as the others together.
const char* some_first_chunk(std::mt19937& random) {
  return random() % 2 == 0 ? "TIMB" : kFirstChunks[random() % std::size(kFirstChunks)];
}

// A real song that begins with TIMB, EVNT or RBRN.
Bytes some_song(std::mt19937& random) {
  if (random() % 2 == 0) return fixture::song_of_length(fixture::shortest_song_length());
  fixture::SongSpec recipe;
  recipe.notes = {{0, 0, 60, 100, 40}};
  recipe.chunks = random() % 2 == 0 ? std::vector<std::string>{"EVNT"}
                                    : std::vector<std::string>{"RBRN", "EVNT"};
  return fixture::song(recipe);
}

Bytes generate_source(std::mt19937& random) {
  Bytes source;
  const int pieces = static_cast<int>(random() % 12);
  for (int piece = 0; piece < pieces; ++piece) {
    switch (random() % 8) {
      case 0:  // random bytes
        for (int i = static_cast<int>(random() % 40); i > 0; --i) {
          source.push_back(static_cast<uint8_t>(random()));
        }
        break;
      case 1:  // a run of "X"
        source.insert(source.end(), random() % 12, 'X');
        break;
      case 2: {  // part of a marker
        const std::string marker = std::string("XMID") + some_first_chunk(random);
        source.insert(source.end(), marker.begin(), marker.begin() + 1 + random() % 7);
        break;
      }
      case 3:  // a marker behind an edge-value length
        fixture::append(source,
                        fixture::bare_marker(kEdgeLengths[random() % std::size(kEdgeLengths)],
                                             some_first_chunk(random)));
        break;
      case 4:  // a marker with whatever is in front of it
        fixture::append(source, std::string("XMID") + some_first_chunk(random));
        break;
      case 5:  // a short length that ends within the next pieces
        fixture::append(source, fixture::bare_marker(static_cast<uint32_t>(random() % 64),
                                                     some_first_chunk(random)));
        break;
      case 6:  // a real song, sometimes cut short by the end
        fixture::append(source, some_song(random));
        if (random() % 4 == 0) source.resize(source.size() - random() % 20);
        break;
      default:  // 0xFF bytes
        source.insert(source.end(), random() % 6, 0xFF);
        break;
    }
  }
  return source;
}

TEST(Differential, ScannerAgreesWithTheModel) {
  std::mt19937 random(20261220);
  const size_t kMaxReads[] = {1, 2, 3, 5, 7, 8, 11, 13, 64, 1 << 20};
  const int64_t kMinimums[] = {-1, 0, 1, 2, 8, 60};
  for (int round = 0; round < 4000; ++round) {
    const Bytes source = generate_source(random);
    const size_t max_read = kMaxReads[random() % std::size(kMaxReads)];
    const int64_t minimum = kMinimums[random() % std::size(kMinimums)];
    for (const bool all : {false, true}) {
      const std::string difference = compare_with_model(source, minimum, max_read, all);
      ASSERT_EQ(difference, "") << "round " << round << ", " << source.size() << " bytes, reads of "
                                << max_read << ", minimum " << minimum << (all ? ", --all" : "");
    }
  }
}

// Many songs, long sources: a few large cases through odd block sizes.
TEST(Differential, LongSourcesAgreeWithTheModel) {
  std::mt19937 random(7);
  for (size_t max_read : {size_t{4093}, size_t{65537}, size_t{1} << 20}) {
    fixture::Blob blob(static_cast<uint32_t>(max_read));
    for (int i = 0; i < 40; ++i) {
      blob.filler(random() % 3000);
      blob.song(fixture::song_of_length(fixture::shortest_song_length() + 3 + random() % 5000));
      blob.bytes(fixture::bare_marker(kEdgeLengths[random() % std::size(kEdgeLengths)],
                                      some_first_chunk(random)));
      blob.song(some_song(random));
    }
    for (const bool all : {false, true}) {
      EXPECT_EQ(compare_with_model(blob.data(), 0, max_read, all), "") << max_read << all;
    }
  }
}

}  // namespace
