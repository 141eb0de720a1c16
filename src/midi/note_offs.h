// The Note Offs a MIDI conversion still owes: one for each note sounding, in the order they fall
// due.
#pragma once

#include <cstdint>
#include <deque>

namespace sngcut {

struct NoteOff {
  uint64_t time;   // XMIDI ticks
  uint8_t status;  // 8n
  uint8_t key;
};

// Holds 12 bytes a sounding note, the most a conversion keeps beside its song: a song's notes
// take at least 4 bytes each. A deque, so that growing never copies what is held.
class NoteOffQueue {
 public:
  // Queues the Note Off of a note struck at the time of the last release_due() (0 before any),
  // lasting `duration` ticks: an XMIDI duration, below 2^28.
  void push(uint32_t duration, uint8_t status, uint8_t key);

  // Hands the Note Offs due by `now` (no earlier than the last call's) to `put`, earliest
  // first and, among those due together, in the order their notes were struck; false as soon
  // as `put` returns false.
  template <class Put>
  bool release_due(uint64_t now, Put put) {
    while (!heap_.empty() && due(heap_.front()) <= now - base_) {
      const NoteOff off = next_off();
      if (!put(off)) return false;
    }
    base_ = now;
    return true;
  }
  // Hands every Note Off still owed to `put`, in the same order, and forgets them.
  template <class Put>
  bool release_all(Put put) {
    sort();  // at once: faster than taking them off the heap one by one
    for (const Entry& entry : heap_) {
      if (!put(NoteOff{base_ + due(entry), entry.status, entry.key})) return false;
    }
    heap_.clear();
    return true;
  }

 private:
  // Times are kept as their low 32 bits: every Note Off owed falls within 2^28 ticks of `base_`,
  // so the bits tell them apart, and orders apart by less than 2^31 compare the same way.
  struct Entry {
    uint32_t time;
    uint32_t order;
    uint8_t status;
    uint8_t key;
  };
  uint32_t due(const Entry& entry) const { return entry.time - static_cast<uint32_t>(base_); }
  bool later(const Entry& a, const Entry& b) const;
  NoteOff next_off();
  void sort();

  std::deque<Entry> heap_;  // a binary heap, the next Note Off due in front
  uint64_t base_ = 0;       // no later than any Note Off owed
  uint32_t struck_ = 0;     // notes queued so far, which numbers them in order
};

}  // namespace sngcut
