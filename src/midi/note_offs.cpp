// A heap of the Note Offs owed, ordered by when they fall due and then by when their notes began.
#include "midi/note_offs.h"

#include <algorithm>

namespace sngcut {

void NoteOffQueue::push(uint32_t duration, uint8_t status, uint8_t key) {
  heap_.push_back(Entry{static_cast<uint32_t>(base_ + duration), struck_++, status, key});
  std::push_heap(heap_.begin(), heap_.end(),
                 [this](const Entry& a, const Entry& b) { return later(a, b); });
}

bool NoteOffQueue::later(const Entry& a, const Entry& b) const {
  if (due(a) != due(b)) return due(a) > due(b);
  return static_cast<int32_t>(a.order - b.order) > 0;
}

NoteOff NoteOffQueue::next_off() {
  const Entry& first = heap_.front();
  const NoteOff off{base_ + due(first), first.status, first.key};
  std::pop_heap(heap_.begin(), heap_.end(),
                [this](const Entry& a, const Entry& b) { return later(a, b); });
  heap_.pop_back();
  return off;
}

void NoteOffQueue::sort() {
  std::sort(heap_.begin(), heap_.end(),
            [this](const Entry& a, const Entry& b) { return later(b, a); });
}

}  // namespace sngcut
