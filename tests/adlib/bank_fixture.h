// Timbre banks and driver events built in code for the AdLib tests, and a register file that
// records what the driver writes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "adlib/opl_driver.h"
#include "midi/xmidi_events.h"

namespace sngcut {

namespace fixture {

// One bank entry: (patch, bank) and its record's bytes after the length field (12 for a
// two-operator timbre, 23 for a four-operator one, anything else for an effect).
struct BankEntry {
  uint8_t patch;
  uint8_t bank;
  std::vector<uint8_t> record;
};

// The bank file: its table of entries, the end entry, the records.
std::vector<uint8_t> timbre_bank(const std::vector<BankEntry>& entries);

// A two-operator record: transpose, the modulator's five registers, 0xC0, the carrier's five.
std::vector<uint8_t> two_operator(int8_t transpose, std::array<uint8_t, 5> modulator,
                                  uint8_t connection, std::array<uint8_t, 5> carrier);

// Driver events on MIDI channel `channel` (0 to 15).
xmidi::Event note(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration);
xmidi::Event controller(uint8_t channel, uint8_t number, uint8_t value);
xmidi::Event program_change(uint8_t channel, uint8_t program);
xmidi::Event pitch_bend(uint8_t channel, uint16_t value);

struct Write {
  uint64_t tick;
  uint16_t reg;
  uint8_t value;
  bool operator==(const Write& other) const {
    return tick == other.tick && reg == other.reg && value == other.value;
  }
};

// Every write, and the registers as they stand.
class RegisterLog : public adlib::RegisterSink {
 public:
  void write(uint64_t tick, uint16_t reg, uint8_t value) override {
    writes.push_back({tick, reg, value});
    registers[reg] = value;
  }
  // The writes from the `from`th on.
  std::vector<Write> since(size_t from) const {
    return {writes.begin() + static_cast<std::ptrdiff_t>(from), writes.end()};
  }
  std::vector<Write> writes;
  std::array<uint8_t, 0x200> registers{};
};

}  // namespace fixture

}  // namespace sngcut
