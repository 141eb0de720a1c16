// Tests of the marker search within one buffer.
#include "marker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Every search the CPU runs must agree; the one in use is among them.
size_t find_in(const MarkerSearch& search, const std::string& text) {
  return find_marker(reinterpret_cast<const uint8_t*>(text.data()), text.size(), search);
}

size_t naive_find(const std::vector<uint8_t>& data, size_t from = 0) {
  for (size_t at = from; at + kMarkerSize <= data.size(); ++at) {
    if (std::memcmp(data.data() + at, kMarker, kMarkerSize) == 0) return at;
  }
  return data.size();
}

struct MarkerCase {
  const char* name;
  std::string text;
  size_t expected;  // std::string::npos: not found
};

TEST(FindMarker, Cases) {
  const std::string m = kMarker;
  const MarkerCase cases[] = {
      {"empty", "", std::string::npos},
      {"whole buffer", m, 0},
      {"seven bytes of it", m.substr(0, 7), std::string::npos},
      {"cut short at the end", std::string(40, 'a') + m.substr(0, 7), std::string::npos},
      {"after an extra X", "X" + m, 1},
      {"X M X then the rest", "XMX" + m.substr(1), 2},
      {"lower case", "xmidtimb", std::string::npos},
      {"one letter off", "XMIDTIMb XMIDTIMC XMIDTAMB", std::string::npos},
      {"after 0xFF bytes", std::string(20, '\xFF') + m, 20},
      {"first of two", std::string(3, 'X') + m + m, 3},
      {"at the very end of a long buffer", std::string(1000, 'X') + m, 1000},
      {"period seven decoys", std::string("XMIDTIM") + "XMIDTIM" + "XMIDTIMXMIDTIMB", 21},
  };
  for (const MarkerSearch& search : available_marker_searches()) {
    for (const MarkerCase& c : cases) {
      const size_t expected = c.expected == std::string::npos ? c.text.size() : c.expected;
      EXPECT_EQ(find_in(search, c.text), expected) << search.name << ": " << c.name;
    }
  }
}

// Every start position against every buffer length, so the vector loop and its tail both see
// the marker at each of their lanes.
TEST(FindMarker, EveryPositionAndLength) {
  for (const MarkerSearch& search : available_marker_searches()) {
    for (size_t size = kMarkerSize; size <= 300; ++size) {
      for (size_t at = 0; at + kMarkerSize <= size; ++at) {
        std::string text(size, 'X');
        text.replace(at, kMarkerSize, kMarker);
        ASSERT_EQ(find_in(search, text), at) << search.name << ", size " << size;
      }
    }
  }
}

// Markers, parts of them and "X" runs thrown together; each search, asked from every position in
// turn or from random ones, must find what a byte-by-byte search finds.
TEST(MarkerFinder, AgreesWithNaiveSearchOnMarkerDenseBytes) {
  std::mt19937 random(11);
  const char alphabet[] = "XMIDTIMB";
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> data(random() % 400);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(alphabet[random() % 8]);
    for (int copies = random() % 6; copies > 0 && !data.empty(); --copies) {
      const size_t at = random() % data.size();
      for (size_t i = 0; i < kMarkerSize && at + i < data.size(); ++i) data[at + i] = kMarker[i];
    }
    for (const MarkerSearch& search : available_marker_searches()) {
      MarkerFinder finder(data.data(), data.size(), search);
      for (size_t from = 0; from <= data.size(); ++from) {
        ASSERT_EQ(finder.next_marker(from), naive_find(data, from))
            << search.name << ", round " << round << ", from " << from;
      }
      for (int jump = 0; jump < 20; ++jump) {
        const size_t from = random() % (data.size() + 1);
        ASSERT_EQ(finder.next_marker(from), naive_find(data, from))
            << search.name << ", from " << from;
      }
    }
    ASSERT_EQ(find_marker(data.data(), data.size()), naive_find(data));
  }
}

}  // namespace
