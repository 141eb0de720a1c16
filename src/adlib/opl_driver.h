// The XMIDI sound driver for the AdLib and Sound Blaster, modelled register write for register
// write: the song's MIDI events in, the FM chip's registers out.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "adlib/opl_registers.h"
#include "adlib/timbre_bank.h"
#include "midi/xmidi_events.h"

namespace sngcut {

namespace adlib {

enum class Chip { kOpl2, kOpl3 };

// The voices the driver plays on the chip: one on each two-operator channel.
inline int voices_of(Chip chip) {
  return chip == Chip::kOpl3 ? kOpl3Voices : kOpl2Voices;
}

// Where the driver's writes go, each at the tick (1/120 s) it makes it. OPL3's second register
// set is at 0x100 and up.
class RegisterSink {
 public:
  virtual ~RegisterSink() = default;
  virtual void write(uint64_t tick, uint16_t reg, uint8_t value) = 0;
};

// A (patch, bank) a song asked for that the bank lacks.
struct TimbreKey {
  uint8_t patch;
  uint8_t bank;
  bool operator==(const TimbreKey& other) const {
    return patch == other.patch && bank == other.bank;
  }
};

class OplDriver {
 public:
  OplDriver(const TimbreBank& bank, Chip chip, RegisterSink& out);

  // Sets every register as the driver does when it starts, at tick 0, and the channels to their
  // first state.
  void start();
  // Ends, each at its own tick, the notes whose time is up by `tick`: the driver ends expired
  // notes before the events of their tick.
  void end_notes_due(uint64_t tick);
  // Plays one event at `tick` (FOR and NEXT are the caller's, which plays the loops out).
  void play(const xmidi::Event& event, uint64_t tick);
  // The song's events end at `now`: the notes due by then end at their own ticks, those the
  // pedal holds at `now`; a note due later stays keyed on, as the driver leaves it. `now`.
  uint64_t end_song(uint64_t now);
  // Ends every note at `now`, however long it had still to sound: the song is cut there.
  uint64_t end_all_notes_at(uint64_t now);

  // What programs and drums asked for that the bank lacks, each once, in the order asked.
  const std::vector<TimbreKey>& missing() const { return missing_; }
  // Every timbre a note asked for, found or not, each once, in the order asked.
  const std::vector<TimbreKey>& used() const { return used_; }

  static constexpr int kMidiChannels = 16;
  static constexpr int kRhythmChannel = 9;  // MIDI channel 10
  static constexpr int kQueueEntries = 32;  // the driver's queue of sounding notes
  // A note slot for each voice the chip may have, and one for the note coming, which robs one.
  static constexpr int kMostSlots = kOpl3Voices + 1;

 private:
  struct Channel {
    uint8_t volume = 127;
    uint8_t modulation = 0;
    uint8_t pan = 64;
    uint8_t expression = 127;
    bool sustain = false;
    uint8_t bank = 0;  // for the next program change (controller 114)
    uint16_t bend = 8192;
    uint8_t voice_protect = 0;  // controller 112
    uint8_t program = 0;
    uint8_t program_bank = 0;        // the bank its program was looked up in
    const Timbre* timbre = nullptr;  // null: the bank has none for its program, it is silent
  };
  // A note's end in the driver's queue of sounding notes, which keeps it by its key: a note
  // robbed of its voice stays queued, and a note's end ends every note of its key.
  struct Due {
    bool used = false;
    uint8_t channel = 0;
    uint8_t key = 0;
    uint64_t end = 0;
    bool counted = false;  // its note was robbed but counts against its channel
  };
  // A note that holds a voice.
  struct Slot {
    bool used = false;
    uint8_t channel = 0;
    uint8_t key = 0;
    uint8_t note = 0;  // the key, or the note a drum's timbre sounds at
    uint8_t velocity = 0;
    bool held = false;     // its time is up, but sustain holds it
    bool unkeyed = false;  // four operators on an OPL2: never keyed on
    int index = 0;         // its place among the slots
    const Timbre* timbre = nullptr;
    int voice = -1;   // none for an effect, which holds its slot silently
    int voice2 = -1;  // a four-operator note's second half
  };

  void write(uint16_t reg, uint8_t value);
  void reset_channels();
  void control(uint8_t channel, uint8_t number, uint8_t value);
  void program(uint8_t channel, uint8_t number);
  void note_on(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration);
  void end_note(int slot);
  // Ends the note of `slot` for another; `still_counted`: its channel's priority counts it
  // until its end is due.
  void rob(int slot, bool still_counted);
  void drop_due(Due& due);
  void queue(uint8_t channel, uint8_t key, uint32_t duration);
  // Ends the channel's notes of `key`, or marks them held where the pedal is down.
  void note_off(uint8_t channel, uint8_t key);
  // Pedal up: each held note's note is ended by key, also notes of that key whose time is not
  // up.
  void release_held(uint8_t channel);
  int voices() const { return voices_of(chip_); }
  int slots() const { return voices() + 1; }
  bool four_operator(const Slot& slot) const;
  const Timbre* timbre_of(uint8_t bank, uint8_t patch);
  int free_voice() const;
  int free_pair() const;
  // Each channel's notes (`notes`) or voices.
  std::array<int32_t, kMidiChannels> held_counts(bool notes) const;
  int victim(bool four_operator_only, const std::array<int32_t, kMidiChannels>& held) const;
  int voice_for(int slot);
  int pair_for(int slot);
  // `voice`: the one a two-operator note takes or leaves, whose pair goes back to two operators.
  void set_pair_mode(int pair, bool four_operator, int voice = -1);
  void write_voice(const Slot& slot);
  void write_levels(const Slot& slot);
  void write_characteristics(const Slot& slot);
  void write_connection(const Slot& slot);
  void write_frequency(const Slot& slot, bool key_on);
  uint8_t scaled_level(const Slot& slot, const Operator& op) const;
  uint8_t characteristic(const Slot& slot, const Operator& op) const;
  uint8_t pan_bits(const Slot& slot) const;
  template <typename Each>
  void for_channel_notes(uint8_t channel, Each each);

  const TimbreBank& bank_;
  Chip chip_;
  RegisterSink& out_;
  uint64_t now_ = 0;
  std::array<Channel, kMidiChannels> channels_;
  std::array<Slot, kMostSlots> slots_;  // a voice's note each, and the one coming
  std::array<Due, kQueueEntries> queue_;
  // What each slot's last note was given: the OPL2 driver plays a four-operator note with them.
  std::array<Timbre, kMostSlots> slot_timbres_;
  std::array<uint8_t, kMostSlots> slot_key_block_{};
  std::array<uint8_t, kOpl3Voices> key_block_{};  // what each voice's 0xB0 register was last given
  std::array<int, kOpl3Voices> voice_owner_;      // the slot each voice sounds, or -1
  // Per channel, the robbed notes its priority still counts until their end is due (see
  // held_counts).
  std::array<int32_t, kMidiChannels> robbed_due_{};
  int next_voice_ = 0;  // where the search for a free voice starts
  int next_pair_ = 0;   // and for a free four-operator pair
  uint8_t four_operator_select_ = 0;
  std::vector<TimbreKey> missing_;
  std::vector<TimbreKey> used_;
};

}  // namespace adlib

}  // namespace sngcut
