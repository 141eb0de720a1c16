// Tests of the marker search within one buffer, for each set of markers.
#include "find/marker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace sngcut {

namespace {

const MarkerSet kSets[] = {MarkerSet::kTimbFirst, MarkerSet::kAnyFirstChunk};

const char* set_name(MarkerSet markers) {
  return markers == MarkerSet::kTimbFirst ? "TIMB first" : "any first chunk";
}

// The markers of each set, written out.
std::vector<std::string> markers_of(MarkerSet markers) {
  if (markers == MarkerSet::kTimbFirst) return {"XMIDTIMB"};
  return {"XMIDTIMB", "XMIDEVNT", "XMIDRBRN"};
}

// Every search the CPU runs must agree; the one in use is among them.
size_t find_in(const MarkerSearch& search, const std::string& text) {
  return find_marker(reinterpret_cast<const uint8_t*>(text.data()), text.size(), search);
}

size_t naive_find(MarkerSet markers, const std::vector<uint8_t>& data, size_t from = 0) {
  for (size_t at = from; at + kMarkerSize <= data.size(); ++at) {
    for (const std::string& marker : markers_of(markers)) {
      if (std::memcmp(data.data() + at, marker.data(), kMarkerSize) == 0) return at;
    }
  }
  return data.size();
}

struct MarkerCase {
  const char* name;
  std::string text;
  size_t timb_first;       // std::string::npos: not found
  size_t any_first_chunk;  // likewise
};

constexpr size_t kNone = std::string::npos;

TEST(FindMarker, Cases) {
  const std::string m = kMarker;
  const MarkerCase cases[] = {
      {"empty", "", kNone, kNone},
      {"whole buffer", m, 0, 0},
      {"seven bytes of it", m.substr(0, 7), kNone, kNone},
      {"cut short at the end", std::string(40, 'a') + m.substr(0, 7), kNone, kNone},
      {"after an extra X", "X" + m, 1, 1},
      {"X M X then the rest", "XMX" + m.substr(1), 2, 2},
      {"lower case", "xmidtimb xmidevnt", kNone, kNone},
      {"one letter off", "XMIDTIMb XMIDTIMC XMIDTAMB XMIDEVNN XMIDRBRT XMIDEVMT", kNone, kNone},
      {"after 0xFF bytes", std::string(20, '\xFF') + m, 20, 20},
      {"first of two", std::string(3, 'X') + m + m, 3, 3},
      {"at the very end of a long buffer", std::string(1000, 'X') + m, 1000, 1000},
      {"period seven decoys", std::string("XMIDTIM") + "XMIDTIM" + "XMIDTIMXMIDTIMB", 21, 21},
      {"EVNT first", "abXMIDEVNT", kNone, 2},
      {"RBRN first", std::string(100, 'X') + "XMIDRBRN", kNone, 100},
      {"EVNT before TIMB", std::string(70, 'N') + "XMIDEVNT" + m, 78, 70},
      {"the other chunk ids after XMID", "XMIDCAT XMIDFORMXMIDINFOXMIDXDIR", kNone, kNone},
  };
  for (const MarkerSet markers : kSets) {
    for (const MarkerSearch& search : available_marker_searches(markers)) {
      EXPECT_EQ(search.markers, markers);
      for (const MarkerCase& c : cases) {
        const size_t wanted = markers == MarkerSet::kTimbFirst ? c.timb_first : c.any_first_chunk;
        const size_t expected = wanted == kNone ? c.text.size() : wanted;
        EXPECT_EQ(find_in(search, c.text), expected)
            << set_name(markers) << ", " << search.name << ": " << c.name;
      }
    }
  }
}

// Every start position against every buffer length, so the vector loop and its tail both see
// each marker at each of their lanes.
TEST(FindMarker, EveryPositionAndLength) {
  for (const MarkerSet markers : kSets) {
    for (const MarkerSearch& search : available_marker_searches(markers)) {
      for (const std::string& marker : markers_of(markers)) {
        for (size_t size = kMarkerSize; size <= 300; ++size) {
          for (size_t at = 0; at + kMarkerSize <= size; ++at) {
            std::string text(size, 'X');
            text.replace(at, kMarkerSize, marker);
            ASSERT_EQ(find_in(search, text), at)
                << search.name << ", " << marker << ", size " << size;
          }
        }
      }
    }
  }
}

// One of the markers, "XMIDTIMB" half the time.
const std::string& some_marker(std::mt19937& random) {
  static const std::vector<std::string> markers = markers_of(MarkerSet::kAnyFirstChunk);
  return random() % 2 == 0 ? markers[0] : markers[random() % markers.size()];
}

// Markers of every set, parts of them and "X" runs thrown together: the letters of the TIMB
// marker alone half the time, of all three markers otherwise.
std::vector<uint8_t> marker_dense_bytes(std::mt19937& random, size_t max_size) {
  const std::string alphabet = random() % 2 == 0 ? "XMIDTIMB" : "XMIDTIMBEVNTRBRN";
  std::vector<uint8_t> data(random() % max_size);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(alphabet[random() % alphabet.size()]);
  for (int copies = random() % 6; copies > 0 && !data.empty(); --copies) {
    const size_t at = random() % data.size();
    const std::string& marker = some_marker(random);
    for (size_t i = 0; i < kMarkerSize && at + i < data.size(); ++i) data[at + i] = marker[i];
  }
  return data;
}

// Each search, asked from every position in turn or from random ones, must find what a
// byte-by-byte search finds.
TEST(MarkerFinder, AgreesWithNaiveSearchOnMarkerDenseBytes) {
  std::mt19937 random(11);
  for (int round = 0; round < 1500; ++round) {
    const std::vector<uint8_t> data = marker_dense_bytes(random, 400);
    for (const MarkerSet markers : kSets) {
      for (const MarkerSearch& search : available_marker_searches(markers)) {
        MarkerFinder finder(data.data(), data.size(), search);
        for (size_t from = 0; from <= data.size(); ++from) {
          ASSERT_EQ(finder.next_marker(from), naive_find(markers, data, from))
              << set_name(markers) << ", " << search.name << ", round " << round << ", from "
              << from;
        }
        for (int jump = 0; jump < 20; ++jump) {
          const size_t from = random() % (data.size() + 1);
          ASSERT_EQ(finder.next_marker(from), naive_find(markers, data, from))
              << set_name(markers) << ", " << search.name << ", from " << from;
        }
      }
      ASSERT_EQ(find_marker(data.data(), data.size(), best_marker_search(markers)),
                naive_find(markers, data));
    }
  }
}

// A visitor that moves the search on by steps short and long (inside a chunk, to its edge, past
// it, past the buffer) and stops after a while sees the markers a byte-by-byte search finds
// from each position it asks for, and no others.
TEST(MarkerFinder, VisitsTheMarkersFromWhereTheVisitorMovesTheSearch) {
  const uint64_t steps[] = {1, 2, 7, 8, 9, 63, 64, 65, 130, 1000};
  std::mt19937 random(12);
  for (int round = 0; round < 1500; ++round) {
    // Markers a few bytes apart, so that most chunks hold several.
    std::vector<uint8_t> data = marker_dense_bytes(random, 600);
    for (size_t at = random() % 16; at + kMarkerSize <= data.size(); at += 8 + random() % 16) {
      std::memcpy(data.data() + at, some_marker(random).data(), kMarkerSize);
    }
    const size_t from = random() % (data.size() + 1);
    const size_t stop_after = 1 + random() % 30;
    for (const MarkerSet markers : kSets) {
      for (const MarkerSearch& search : available_marker_searches(markers)) {
        std::mt19937 step_random(round);
        std::vector<size_t> visited;
        MarkerFinder finder(data.data(), data.size(), search);
        const bool stopped = finder.visit_markers(from, [&](size_t at) {
          visited.push_back(at);
          if (visited.size() == stop_after) return MarkerFinder::kStop;
          return at + steps[step_random() % std::size(steps)];
        });

        std::mt19937 model_random(round);
        std::vector<size_t> expected;
        for (size_t at = naive_find(markers, data, from); at < data.size();) {
          expected.push_back(at);
          if (expected.size() == stop_after) break;
          const uint64_t go_on = at + steps[model_random() % std::size(steps)];
          at = go_on < data.size() ? naive_find(markers, data, static_cast<size_t>(go_on))
                                   : data.size();
        }
        ASSERT_EQ(visited, expected)
            << set_name(markers) << ", " << search.name << ", round " << round << ", from " << from;
        EXPECT_EQ(stopped, expected.size() == stop_after) << search.name << ", round " << round;
      }
    }
  }
}

}  // namespace

}  // namespace sngcut
