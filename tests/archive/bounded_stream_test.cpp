// A stream cut off at a limit, as a 7z is copied to a temporary file: the bytes up to the limit
// pass, a stream of exactly the limit is whole, and a longer one fails with the reason given.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/byte_stream.h"

namespace sngcut {

namespace {

class Bytes : public ByteStream {
 public:
  explicit Bytes(size_t size) : left_(size) {}
  int64_t read(uint8_t* data, size_t size) override {
    const size_t count = std::min(size, left_);
    std::fill(data, data + count, 'x');
    left_ -= count;
    return static_cast<int64_t>(count);
  }
  std::string error() const override { return "inner"; }

 private:
  size_t left_;
};

// Reads `stream` in pieces of `piece` to its end: the bytes read, or -1 where a read failed.
int64_t read_all(ByteStream& stream, size_t piece) {
  std::vector<uint8_t> buffer(piece);
  int64_t total = 0;
  for (;;) {
    const int64_t count = stream.read(buffer.data(), buffer.size());
    if (count < 0) return -1;
    if (count == 0) return total;
    total += count;
  }
}

TEST(BoundedStream, PassesUpToItsLimitAndFailsPastIt) {
  const struct {
    size_t size;
    size_t piece;
    int64_t expected;
  } cases[] = {{100, 7, 100}, {1000, 7, 1000}, {1001, 7, -1}, {5000, 4096, -1}, {0, 1, 0}};
  for (const auto& c : cases) {
    Bytes inner(c.size);
    BoundedStream bounded(inner, 1000, "too large");
    EXPECT_EQ(read_all(bounded, c.piece), c.expected) << c.size << " in " << c.piece;
    EXPECT_EQ(bounded.error(), c.expected < 0 ? "too large" : "inner") << c.size;
  }
}

}  // namespace

}  // namespace sngcut
