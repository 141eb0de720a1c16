// The driver's model: its note slots and voices, the stealing of voices, pitch, level and pan
// as the driver computes them, and the order in which it writes each voice's registers.
#include "adlib/opl_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "adlib/opl_registers.h"

namespace sngcut {

namespace adlib {

namespace {

constexpr uint8_t kRhythmBank = 127;

// The controllers the driver acts on: General MIDI's, and XMIDI's own for its voices and banks.
namespace controller {
constexpr uint8_t kModulation = 1;
constexpr uint8_t kVolume = 7;
constexpr uint8_t kPan = 10;
constexpr uint8_t kExpression = 11;
constexpr uint8_t kSustain = 64;
constexpr uint8_t kVoiceProtect = 112;  // its notes are robbed of their voices last
constexpr uint8_t kPatchBank = 114;     // the bank of the next program change
constexpr uint8_t kResetAll = 121;
constexpr uint8_t kAllNotesOff = 123;
}  // namespace controller
// The programs MIDI channels 2 to 9 start with, as the driver sets them.
constexpr uint8_t kFirstPrograms[8] = {68, 48, 95, 78, 41, 3, 110, 122};
constexpr int kStepsPerSemitone = 16;
constexpr int kStepsPerOctave = 12 * kStepsPerSemitone;
constexpr int kHighestNote = 95;

// One octave from middle C in sixteenths of a semitone: F-numbers at block 3's scale, those
// above 1023 halved, to be played a block higher.
struct FrequencyTable {
  uint16_t number[kStepsPerOctave];
  // Set where the halved number needs the next block up to keep its pitch. write_frequency() adds
  // the one back.
  bool next_block[kStepsPerOctave];
};

const FrequencyTable& frequency_table() {
  static const FrequencyTable table = [] {
    FrequencyTable t{};
    for (int k = 0; k < kStepsPerOctave; ++k) {
      const double hertz = 440.0 * std::pow(2.0, (60.0 + k / 16.0 - 69.0) / 12.0);
      const double exact = hertz * 131072.0 / 49715.0;
      t.next_block[k] = std::lround(exact) > 1023;
      // The driver halves the exact value and rounds that, not the rounded one.
      t.number[k] = static_cast<uint16_t>(std::lround(t.next_block[k] ? exact / 2 : exact));
    }
    return t;
  }();
  return table;
}

// a / b rounded towards minus infinity (b > 0).
int32_t floor_div(int32_t a, int32_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// What register `reg` is set to when the driver starts.
uint8_t initial_value(uint16_t reg) {
  const bool second_set = reg >= 0x100;
  const uint16_t low = reg & 0xFF;
  if (second_set && reg == kFourOperatorSelect) return 0;
  if (second_set && reg == kOpl3Mode) return 1;
  if (!second_set && low == 0x01) return 0x20;  // wave select on
  if (!second_set && low == 0x04) return 0x60;  // both timers masked
  if (!second_set && low == 0xBD) return 0xC0;  // deep tremolo and vibrato, no rhythm mode
  const struct {
    uint16_t base;
    uint8_t value;
  } operator_values[] = {{kCharacteristic, 0x01},
                         {kLevel, 0x3F},
                         {kAttackDecay, 0xFF},
                         {kSustainRelease, 0x0F},
                         {kWave, 0x00}};
  for (const auto& group : operator_values) {
    // Operator registers come in runs of six with two unused addresses after each, so offsets 6,
    // 7, 14 and 15 from a base fall through to 0. The last operator is at offset 0x15.
    if (low >= group.base && low < group.base + 0x16 && ((low - group.base) & 7) < 6) {
      return group.value;
    }
  }
  return 0;
}

// Whether operator `i` (0 and 1 the first pair's modulator and carrier, 2 and 3 the second's)
// is heard, not only heard through another: its level follows the note's.
bool sounds(const Timbre& timbre, bool four_operator, int i) {
  // Bit 0 is the first pair's connection and bit 7 the second's. With four operators, both clear
  // leaves only operator 3 heard; bit 0 alone gives 0 and 3, bit 7 alone 1 and 3, and both give 0,
  // 2 and 3.
  const bool first = (timbre.feedback_connection & 1) != 0;
  if (!four_operator) return i == 1 || (i == 0 && first);
  const bool second = (timbre.feedback_connection & 0x80) != 0;
  switch (i) {
    case 0:
      return first;
    case 1:
      return !first && second;
    case 2:
      return first && second;
    default:
      return true;
  }
}

// The operators a note's updates write, a four-operator note's second pair first.
constexpr int kWriteOrder[4] = {2, 3, 0, 1};

}  // namespace

OplDriver::OplDriver(const TimbreBank& bank, Chip chip, RegisterSink& out)
    : bank_(bank), chip_(chip), out_(out) {
  // An entry is the index of the slot that holds the voice, or -1 while the voice is free.
  voice_owner_.fill(-1);
}

// Every register write goes through here and is stamped with now_, so a method that moves time on
// must set now_ before it writes.
void OplDriver::write(uint16_t reg, uint8_t value) {
  out_.write(now_, reg, value);
}

void OplDriver::start() {
  now_ = 0;
  if (chip_ == Chip::kOpl3) {
    write(kOpl3Mode, 1);
    write(kFourOperatorSelect, 0);
  }
  for (uint16_t reg = 0x01; reg <= 0xF5; ++reg) write(reg, initial_value(reg));
  if (chip_ == Chip::kOpl3) {
    for (uint16_t reg = 0x101; reg <= 0x1F5; ++reg) write(reg, initial_value(reg));
  }
  slots_.fill(Slot{});
  queue_.fill(Due{});
  key_block_.fill(0);
  // What the driver holds for a voice before its first timbre: silent levels, nothing else.
  Timbre unset;
  unset.kind = Timbre::Kind::kTwoOperator;
  for (Operator& op : unset.operators) op.level = 0x3F;
  slot_timbres_.fill(unset);
  slot_key_block_.fill(0);
  voice_owner_.fill(-1);
  robbed_due_.fill(0);
  next_voice_ = 0;
  next_pair_ = 0;
  four_operator_select_ = 0;
  reset_channels();
}

void OplDriver::reset_channels() {
  channels_.fill(Channel{});
  for (int i = 0; i < 8; ++i) {
    Channel& channel = channels_[1 + i];
    channel.program = kFirstPrograms[i];
    // Looked up in the bank directly, not through timbre_of(), so a starting program the bank
    // lacks is listed as missing only once a note asks for it.
    channel.timbre = bank_.find(0, kFirstPrograms[i]);
  }
}

// Looks a timbre up and notes each absent one once in missing_, however many notes ask for it.
// Null means the bank has no such timbre.
const Timbre* OplDriver::timbre_of(uint8_t bank, uint8_t patch) {
  const Timbre* timbre = bank_.find(bank, patch);
  const TimbreKey key{patch, bank};
  if (timbre == nullptr && std::find(missing_.begin(), missing_.end(), key) == missing_.end()) {
    missing_.push_back(key);
  }
  return timbre;
}

// Acts on one event at `tick`. It ends no note whose time has run out: that is end_notes_due()'s
// work. now_ is set outright here, not kept from going back, so events must come in time order for
// the register writes to stay in order.
void OplDriver::play(const xmidi::Event& event, uint64_t tick) {
  now_ = tick;
  const uint8_t channel = event.channel();
  // The driver sounds MIDI channels 2 to 10 alone.
  if (event.kind == xmidi::EventKind::kMeta || event.kind == xmidi::EventKind::kSysEx) return;
  if (channel < 1 || channel > kRhythmChannel) return;
  if (event.kind == xmidi::EventKind::kNote) {
    note_on(channel, event.data[0], event.data[1], event.duration);
    return;
  }
  switch (event.status & 0xF0) {
    case 0xB0:
      control(channel, event.data[0], event.data[1]);
      break;
    case 0xC0:
      program(channel, event.data[0]);
      break;
    case 0xE0:
      // Two 7-bit halves, the low one first: data 0 and 64 make 8192, no bend. The channel's
      // sounding notes are then written again with the key bit still set, so they change pitch
      // without starting anew.
      channels_[channel].bend = static_cast<uint16_t>(event.data[0] | event.data[1] << 7);
      for_channel_notes(channel, [this](const Slot& slot) { write_frequency(slot, true); });
      break;
    default:  // note off (XMIDI has none), aftertouch, channel pressure
      break;
  }
}

void OplDriver::program(uint8_t channel, uint8_t number) {
  if (channel == kRhythmChannel) return;  // its timbres are the keys'
  Channel& state = channels_[channel];
  state.program = number;
  // Controller 114 only stores a bank; it takes effect here, at the next program change. The bank
  // used is kept apart so that note_on() names the timbre in force even if the bank has been
  // changed since. Notes already sounding keep their own timbre pointer.
  state.program_bank = state.bank;
  state.timbre = bank_.find(state.bank, number);
}

void OplDriver::control(uint8_t channel, uint8_t number, uint8_t value) {
  Channel& state = channels_[channel];
  switch (number) {
    case controller::kModulation:
      state.modulation = value;
      for_channel_notes(channel, [this](const Slot& slot) { write_characteristics(slot); });
      break;
    case controller::kVolume:
    case controller::kExpression:
      (number == controller::kVolume ? state.volume : state.expression) = value;
      for_channel_notes(channel, [this](const Slot& slot) { write_levels(slot); });
      break;
    case controller::kPan:
      state.pan = value;
      if (chip_ == Chip::kOpl3) {
        for_channel_notes(channel, [this](const Slot& slot) { write_connection(slot); });
      }
      break;
    case controller::kSustain:
      state.sustain = value >= 64;
      if (!state.sustain) release_held(channel);
      break;
    case controller::kVoiceProtect:
      state.voice_protect = value;
      break;
    case controller::kPatchBank:
      state.bank = value;
      break;
    case controller::kResetAll:
      state.modulation = 0;
      state.expression = 127;
      state.bend = 8192;
      control(channel, controller::kSustain, 0);
      for_channel_notes(channel, [this](const Slot& slot) {
        write_characteristics(slot);
        write_levels(slot);
        write_frequency(slot, true);
      });
      break;
    case controller::kAllNotesOff:
      // The notes whose time is not up yet, by their keys: one the pedal holds stays held.
      for (Due& due : queue_) {
        if (due.used && due.channel == channel) {
          drop_due(due);
          note_off(channel, due.key);
        }
      }
      break;
    default:  // channel lock, timbre protect, indirect, loops, callbacks: nothing to sound
      break;
  }
}

void OplDriver::note_on(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration) {
  if (velocity == 0) {
    note_off(channel, key);  // as MIDI's note-on of velocity 0: the key's notes end now
    return;
  }
  const Channel& state = channels_[channel];
  const Timbre* timbre = channel == kRhythmChannel ? timbre_of(kRhythmBank, key) : state.timbre;
  const TimbreKey asked = channel == kRhythmChannel ? TimbreKey{key, kRhythmBank}
                                                    : TimbreKey{state.program, state.program_bank};
  if (std::find(used_.begin(), used_.end(), asked) == used_.end()) used_.push_back(asked);
  if (timbre == nullptr) {
    if (channel != kRhythmChannel) timbre_of(state.program_bank, state.program);
    return;  // silent, as in the game
  }
  queue(channel, key, duration);
  if (timbre->kind == Timbre::Kind::kEffect) return;
  int s = 0;
  while (s < slots() && slots_[s].used) ++s;
  Slot& slot = slots_[s];
  slot = Slot{};
  slot.used = true;
  slot.channel = channel;
  slot.key = key;
  slot.note = channel == kRhythmChannel ? static_cast<uint8_t>(timbre->transpose) : key;
  slot.velocity = velocity;
  slot.timbre = timbre;
  slot.index = s;
  if (four_operator(slot)) {
    const int pair = pair_for(s);
    if (pair < 0) {
      slot = Slot{};
      return;
    }
    slot.voice = kPairFirst[pair];
    slot.voice2 = kPairFirst[pair] + 3;
  } else {
    slot.voice = voice_for(s);
    if (slot.voice < 0) {
      slot = Slot{};
      return;
    }
  }
  // The OPL2 driver cannot load a four-operator timbre: the note plays what its slot's last
  // note was given, its timbre and its key-on register (keyed off by then), never keyed on.
  slot.unkeyed = chip_ == Chip::kOpl2 && timbre->kind == Timbre::Kind::kFourOperator;
  if (slot.unkeyed) {
    slot.timbre = &slot_timbres_[s];
  } else {
    slot_timbres_[s] = *timbre;
  }
  write_voice(slot);
}

bool OplDriver::four_operator(const Slot& slot) const {
  return chip_ == Chip::kOpl3 && slot.timbre->kind == Timbre::Kind::kFourOperator;
}

void OplDriver::end_note(int s) {
  Slot& slot = slots_[s];
  // A note ending sets its voice's pair to the note's kind first: a two-operator note on a
  // voice of a four-operator pair puts the pair back to two, a four-operator note whose pair
  // went back to two meanwhile joins it again.
  if (chip_ == Chip::kOpl3 && slot.voice >= 0 && pair_of(slot.voice) >= 0) {
    set_pair_mode(pair_of(slot.voice), slot.voice2 >= 0, slot.voice);
  }
  if (slot.voice >= 0) {
    write_frequency(slot, false);
    if (voice_owner_[slot.voice] == s) voice_owner_[slot.voice] = -1;
  }
  if (slot.voice2 >= 0 && voice_owner_[slot.voice2] == s) voice_owner_[slot.voice2] = -1;
  slot = Slot{};
}

void OplDriver::drop_due(Due& due) {
  if (due.counted) --robbed_due_[due.channel];
  due.used = false;
  due.counted = false;
}

void OplDriver::queue(uint8_t channel, uint8_t key, uint32_t duration) {
  Due* entry = std::find_if(queue_.begin(), queue_.end(), [](const Due& d) { return !d.used; });
  // A full queue has its last entry overwritten, a stand-in: the real driver's queue
  // overflowing loses the ends of the notes sounding then and of some later ones, and ends
  // others early, as no layout of its entries and count in memory tried so far explains.
  if (entry == queue_.end()) entry = &queue_.back();
  *entry = Due{true, channel, key, now_ + std::max<uint32_t>(duration, 1)};
}

void OplDriver::note_off(uint8_t channel, uint8_t key) {
  const bool sustain = channels_[channel].sustain;
  for (int s = 0; s < slots(); ++s) {
    Slot& slot = slots_[s];
    if (!slot.used || slot.channel != channel || slot.key != key) continue;
    if (sustain) {
      slot.held = true;
    } else {
      end_note(s);
    }
  }
}

void OplDriver::release_held(uint8_t channel) {
  for (int s = 0; s < slots(); ++s) {
    if (slots_[s].used && slots_[s].held && slots_[s].channel == channel) {
      note_off(channel, slots_[s].note);  // a drum's: it misses one sounding at another key
    }
  }
}

void OplDriver::end_notes_due(uint64_t tick) {
  for (;;) {
    // Tick by tick, the queue's entries whose time is up in the order of the entries, a freed
    // entry taken by the next note (the order the notes came in ends a capture's notes in
    // another order; the reverse of it, or a last entry moved into the one freed, would not).
    uint64_t first = std::numeric_limits<uint64_t>::max();
    for (const Due& due : queue_) {
      if (due.used && due.end <= tick) first = std::min(first, due.end);
    }
    if (first == std::numeric_limits<uint64_t>::max()) break;
    now_ = std::max(now_, first);
    for (Due& due : queue_) {
      if (!due.used || due.end != first) continue;
      drop_due(due);
      note_off(due.channel, due.key);
    }
  }
  now_ = std::max(now_, tick);
}

uint64_t OplDriver::end_song(uint64_t now) {
  end_notes_due(now);
  for (uint8_t channel = 0; channel < kMidiChannels; ++channel) {
    channels_[channel].sustain = false;
    release_held(channel);
  }
  return now_;
}

// Cuts every note off at once, where end_all_notes() lets each reach its end.
uint64_t OplDriver::end_all_notes_at(uint64_t now) {
  now_ = std::max(now_, now);
  for (int s = 0; s < slots(); ++s) {
    if (slots_[s].used) end_note(s);
  }
  return now_;
}

template <typename Each>
void OplDriver::for_channel_notes(uint8_t channel, Each each) {
  for (int s = 0; s < slots(); ++s) {
    const Slot& slot = slots_[s];
    // Effects have a slot but no voice, and so no registers to update.
    if (slot.used && slot.voice >= 0 && slot.channel == channel) each(slot);
  }
}

uint8_t OplDriver::scaled_level(const Slot& slot, const Operator& op) const {
  const Channel& channel = channels_[slot.channel];
  // Volume and expression, then velocity, each scale by 128ths with one added back unless the
  // result is 0. All three at 127 therefore give 127 and leave the timbre's level as it is, while
  // volume 0 gives silence.
  int32_t v = channel.volume * channel.expression / 128;
  if (v != 0) ++v;
  const int32_t velocity = 82 + 3 * (slot.velocity >> 3);
  v = v * velocity / 128;
  if (v != 0) ++v;
  // The register holds attenuation, 63 being the quietest, so loudness is scaled as 63 less it and
  // turned back. With full volume and expression, velocity 64 gives v = 106; a timbre level of 0
  // becomes 63 * 106 / 127 = 52, written as 11. The top two bits, key scaling, pass through.
  const int32_t level = (63 - (op.level & 0x3F)) * v / 127;
  return static_cast<uint8_t>((op.level & 0xC0) | (63 - level));
}

uint8_t OplDriver::characteristic(const Slot& slot, const Operator& op) const {
  const bool vibrato = channels_[slot.channel].modulation >= 64;
  return static_cast<uint8_t>(op.characteristic | (vibrato ? kVibrato : 0));
}

uint8_t OplDriver::pan_bits(const Slot& slot) const {
  if (chip_ != Chip::kOpl3) return 0;
  const uint8_t pan = channels_[slot.channel].pan;
  if (pan <= 27) return 0x20;   // right only
  if (pan >= 100) return 0x10;  // left only
  return 0x30;
}

void OplDriver::write_levels(const Slot& slot) {
  const bool four = four_operator(slot);
  // Starting at 2 skips the second pair, so a two-operator note writes only operators 0 and 1.
  for (int k = four ? 0 : 2; k < 4; ++k) {
    const int i = kWriteOrder[k];
    // An operator heard only through another shapes the tone, so its level must not follow the
    // volume.
    if (!sounds(*slot.timbre, four, i)) continue;
    const int voice = i < 2 ? slot.voice : slot.voice2;
    write(operator_register(kLevel, voice, i % 2), scaled_level(slot, slot.timbre->operators[i]));
  }
}

void OplDriver::write_characteristics(const Slot& slot) {
  const bool four = four_operator(slot);
  for (int k = four ? 0 : 2; k < 4; ++k) {
    const int i = kWriteOrder[k];
    const int voice = i < 2 ? slot.voice : slot.voice2;
    write(operator_register(kCharacteristic, voice, i % 2),
          characteristic(slot, slot.timbre->operators[i]));
  }
}

void OplDriver::write_connection(const Slot& slot) {
  const uint8_t connection = slot.timbre->feedback_connection;
  if (four_operator(slot)) {
    // The second pair's connection moves from bit 7 of the timbre's byte to bit 0 of its own
    // register. Pan shares these registers, so a pan change has to write the connection again.
    write(channel_register(kFeedbackConnection, slot.voice2),
          static_cast<uint8_t>(((connection >> 7) & 1) | pan_bits(slot)));
  }
  write(channel_register(kFeedbackConnection, slot.voice),
        static_cast<uint8_t>((connection & 0x0F) | pan_bits(slot)));
}

void OplDriver::write_frequency(const Slot& slot, bool key_on) {
  if (!key_on) {
    // A key off clears the key bit of what the voice was last given, bent or not since.
    slot_key_block_[slot.index] = static_cast<uint8_t>(key_block_[slot.voice] & ~kKeyOn);
    write(channel_register(kKeyBlockFrequency, slot.voice), slot_key_block_[slot.index]);
    return;
  }
  if (slot.unkeyed) {
    key_block_[slot.voice] = slot_key_block_[slot.index];
    write(channel_register(kKeyBlockFrequency, slot.voice), key_block_[slot.voice]);
    return;
  }
  const Channel& channel = channels_[slot.channel];
  const bool rhythm = slot.channel == kRhythmChannel;
  int32_t note = rhythm ? slot.timbre->transpose - 12 : slot.key + slot.timbre->transpose - 12;
  while (note < 0) note += 12;
  while (note > kHighestNote) note -= 12;
  // The driver scales the bend's top 9 bits, rounding to the nearer sixteenth (ties up).
  const int32_t bend = floor_div(3 * ((channel.bend >> 5) - 256) + 2, 4);
  int32_t step = note * kStepsPerSemitone + bend;
  while (step < 0) step += kStepsPerOctave;
  while (step >= (kHighestNote + 1) * kStepsPerSemitone) step -= kStepsPerOctave;
  const FrequencyTable& table = frequency_table();
  const int32_t k = step % kStepsPerOctave;
  int32_t number = table.number[k];
  int32_t block = step / kStepsPerOctave - 1 + (table.next_block[k] ? 1 : 0);
  while (block < 0) {
    number >>= 1;
    ++block;
  }
  block = std::min(block, 7);
  write(channel_register(kFrequencyLow, slot.voice), static_cast<uint8_t>(number & 0xFF));
  key_block_[slot.voice] = static_cast<uint8_t>(kKeyOn | block << 2 | (number >> 8 & 3));
  slot_key_block_[slot.index] = key_block_[slot.voice];
  write(channel_register(kKeyBlockFrequency, slot.voice), key_block_[slot.voice]);
}

// Sets up the whole voice with pan, volume and modulation as they stand now, then starts it. Later
// controller changes rewrite only the registers they touch.
void OplDriver::write_voice(const Slot& slot) {
  const bool four = four_operator(slot);
  const Timbre& timbre = *slot.timbre;
  // A four-operator note sets its second pair first.
  for (int pair = four ? 1 : 0; pair >= 0; --pair) {
    const int voice = pair == 0 ? slot.voice : slot.voice2;
    const Operator& modulator = timbre.operators[2 * pair];
    const Operator& carrier = timbre.operators[2 * pair + 1];
    const auto level = [&](int i) {
      const Operator& op = timbre.operators[i];
      return sounds(timbre, four, i) ? scaled_level(slot, op) : op.level;
    };
    write(operator_register(kCharacteristic, voice, 0), characteristic(slot, modulator));
    write(operator_register(kCharacteristic, voice, 1), characteristic(slot, carrier));
    write(operator_register(kLevel, voice, 0), level(2 * pair));
    write(operator_register(kLevel, voice, 1), level(2 * pair + 1));
    write(operator_register(kAttackDecay, voice, 0), modulator.attack_decay);
    write(operator_register(kAttackDecay, voice, 1), carrier.attack_decay);
    write(operator_register(kSustainRelease, voice, 0), modulator.sustain_release);
    write(operator_register(kSustainRelease, voice, 1), carrier.sustain_release);
    write(operator_register(kWave, voice, 1), carrier.wave);
    write(operator_register(kWave, voice, 0), modulator.wave);
    const uint8_t connection =
        pair == 1 ? ((timbre.feedback_connection >> 7) & 1) : (timbre.feedback_connection & 0x0F);
    write(channel_register(kFeedbackConnection, voice),
          static_cast<uint8_t>(connection | pan_bits(slot)));
  }
  // The key goes on last, when every operator is set; earlier, the note would begin with what the
  // voice's previous note left there.
  write_frequency(slot, true);
}

}  // namespace adlib

}  // namespace sngcut
