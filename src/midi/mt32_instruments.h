// MT-32 instrument numbers in General MIDI and Roland GS terms, as WildMIDI's converter maps them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sngcut {

// What an MT-32 song's instruments are turned into: WildMIDI's `-g 1` and `-g 2`.
enum class Mt32Conversion : uint8_t { to_general_midi, to_roland_gs };

// MIDI channel 10, whose program changes pick drum kits rather than instruments.
constexpr uint8_t kRhythmChannel = 9;

// Where one MT-32 program lands.
struct Mt32Instrument {
  uint8_t gm_program;
  uint8_t gs_program;
  uint8_t gs_bank;  // the bank select (controller 0) value, the GS variation, before gs_program
};

// Indexed by the MT-32 program number.
extern const std::array<Mt32Instrument, 128> kMt32Instruments;

// A MIDI channel event: a status byte and its one or two data bytes.
struct ChannelEvent {
  uint8_t status;
  uint8_t data[2];
  uint8_t data_size;
};

// What a program change is written as: at most a bank select and the program change, in order.
struct ProgramEvents {
  std::array<ChannelEvent, 2> events;
  size_t count;

  const ChannelEvent* begin() const { return events.data(); }
  const ChannelEvent* end() const { return events.data() + count; }
};

// The events that take the place of the song's program change (`channel` 0-15, `program` 0-127).
// On the rhythm channel that is the program change as it is; on every other channel it is the
// mapped program, which for GS follows a bank select of the variation.
ProgramEvents mt32_program_change(uint8_t channel, uint8_t program, Mt32Conversion conversion);

// Whether a control change of the song's is written: the song's bank select (controller 0) is
// dropped, on every channel and in either conversion; its bank select fine (controller 32) and
// every other controller are kept.
bool mt32_keeps_control_change(uint8_t controller, Mt32Conversion conversion);

}  // namespace sngcut
