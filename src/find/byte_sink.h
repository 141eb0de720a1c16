// Where a song's bytes go as they are copied from the source: its file, the MIDI conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace sngcut {

// Takes bytes in order; false stops the copy.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool take(const uint8_t* data, size_t size) = 0;
  // Whether the bytes are needed at all: a scanner that has to read them again to hand them
  // over can save the reads where they are not.
  virtual bool wants_bytes() const { return true; }
};

// Hands the same bytes to each of its sinks in turn; with none it only lets the copy run
// through, which is what listing needs to learn whether a song is whole.
class ByteSinks : public ByteSink {
 public:
  ByteSinks(std::initializer_list<ByteSink*> sinks = {}) : sinks_(sinks) {}
  void add(ByteSink* sink) { sinks_.push_back(sink); }
  bool take(const uint8_t* data, size_t size) override {
    for (ByteSink* sink : sinks_) {
      if (!sink->take(data, size)) return false;
    }
    return true;
  }
  bool wants_bytes() const override { return !sinks_.empty(); }

 private:
  std::vector<ByteSink*> sinks_;
};

}  // namespace sngcut
