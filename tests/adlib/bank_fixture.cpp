// Builds timbre banks and driver events for the AdLib tests.
#include "adlib/bank_fixture.h"

namespace sngcut {

namespace fixture {

std::vector<uint8_t> timbre_bank(const std::vector<BankEntry>& entries) {
  std::vector<uint8_t> table;
  std::vector<uint8_t> records;
  const size_t table_size = 6 * (entries.size() + 1);
  for (const BankEntry& entry : entries) {
    const uint32_t offset = static_cast<uint32_t>(table_size + records.size());
    table.insert(
        table.end(),
        {entry.patch, entry.bank, static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
         static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 24)});
    const size_t length = entry.record.size() + 2;
    records.push_back(static_cast<uint8_t>(length));
    records.push_back(static_cast<uint8_t>(length >> 8));
    records.insert(records.end(), entry.record.begin(), entry.record.end());
  }
  table.insert(table.end(), {0xFF, 0xFF, 0, 0, 0, 0});
  table.insert(table.end(), records.begin(), records.end());
  return table;
}

std::vector<uint8_t> two_operator(int8_t transpose, std::array<uint8_t, 5> modulator,
                                  uint8_t connection, std::array<uint8_t, 5> carrier) {
  std::vector<uint8_t> record{static_cast<uint8_t>(transpose)};
  record.insert(record.end(), modulator.begin(), modulator.end());
  record.push_back(connection);
  record.insert(record.end(), carrier.begin(), carrier.end());
  return record;
}

namespace {

xmidi::Event channel_event(uint8_t status, uint8_t first, uint8_t second) {
  xmidi::Event event{};
  event.kind = xmidi::EventKind::kChannel;
  event.status = status;
  event.data[0] = first;
  event.data[1] = second;
  event.data_size = 2;
  return event;
}

}  // namespace

xmidi::Event note(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration) {
  xmidi::Event event = channel_event(static_cast<uint8_t>(0x90 | channel), key, velocity);
  event.kind = xmidi::EventKind::kNote;
  event.duration = duration;
  return event;
}

xmidi::Event controller(uint8_t channel, uint8_t number, uint8_t value) {
  return channel_event(static_cast<uint8_t>(0xB0 | channel), number, value);
}

xmidi::Event program_change(uint8_t channel, uint8_t program) {
  xmidi::Event event = channel_event(static_cast<uint8_t>(0xC0 | channel), program, 0);
  event.data_size = 1;
  return event;
}

xmidi::Event pitch_bend(uint8_t channel, uint16_t value) {
  return channel_event(static_cast<uint8_t>(0xE0 | channel), value & 0x7F, value >> 7 & 0x7F);
}

}  // namespace fixture

}  // namespace sngcut
