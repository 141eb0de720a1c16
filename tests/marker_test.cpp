// Tests of the marker search within one buffer.
#include "marker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

size_t find_in(const std::string& text) {
  return find_marker(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

size_t naive_find(const std::vector<uint8_t>& data) {
  for (size_t at = 0; at + kMarkerSize <= data.size(); ++at) {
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
  for (const MarkerCase& c : cases) {
    const size_t expected = c.expected == std::string::npos ? c.text.size() : c.expected;
    EXPECT_EQ(find_in(c.text), expected) << c.name;
  }
}

// Every start position against every buffer length, so the vector loop and its tail both see
// the marker at each of their lanes.
TEST(FindMarker, EveryPositionAndLength) {
  for (size_t size = kMarkerSize; size <= 80; ++size) {
    for (size_t at = 0; at + kMarkerSize <= size; ++at) {
      std::string text(size, 'X');
      text.replace(at, kMarkerSize, kMarker);
      ASSERT_EQ(find_in(text), at) << "size " << size;
    }
  }
}

TEST(FindMarker, AgreesWithNaiveSearchOnMarkerDenseBytes) {
  std::mt19937 random(11);
  const char alphabet[] = "XMIDTIMB";
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> data(random() % 200);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(alphabet[random() % 8]);
    if (!data.empty() && random() % 2 == 0) {
      size_t at = random() % data.size();
      for (size_t i = 0; i < kMarkerSize && at + i < data.size(); ++i) data[at + i] = kMarker[i];
    }
    ASSERT_EQ(find_marker(data.data(), data.size()), naive_find(data)) << "round " << round;
  }
}

}  // namespace
