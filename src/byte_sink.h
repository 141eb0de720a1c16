// Where a song's bytes go as they are copied from the source: its file, the MIDI conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Takes bytes in order; false stops the copy.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool take(const uint8_t* data, size_t size) = 0;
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

 private:
  std::vector<ByteSink*> sinks_;
};
