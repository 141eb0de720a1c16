// VGM commands and header.
#include "adlib/vgm_file.h"

#include <algorithm>
#include <cmath>

namespace sngcut {

namespace adlib {

namespace {

constexpr size_t kHeaderSize = 0x80;  // VGM 1.51's

void put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint64_t vgm_sample_of(uint64_t tick) {
  return static_cast<uint64_t>(
      std::llround(static_cast<double>(tick) * kVgmSampleRate / kDriverHertz));
}

void VgmWriter::wait_until(uint64_t sample) {
  while (sample_ < sample) {
    const uint64_t left = sample - sample_;
    uint32_t step;
    if (left <= 16) {
      step = static_cast<uint32_t>(left);
      commands_.push_back(static_cast<uint8_t>(0x70 + step - 1));
    } else if (left == 735 || left == 882) {
      step = static_cast<uint32_t>(left);
      commands_.push_back(left == 735 ? 0x62 : 0x63);
    } else {
      step = static_cast<uint32_t>(std::min<uint64_t>(left, 0xFFFF));
      commands_.insert(commands_.end(),
                       {0x61, static_cast<uint8_t>(step & 0xFF), static_cast<uint8_t>(step >> 8)});
    }
    sample_ += step;
  }
}

void VgmWriter::write(uint64_t tick, uint16_t reg, uint8_t value) {
  wait_until(vgm_sample_of(tick));
  const bool second_set = reg >= 0x100;
  const uint8_t command = chip_ == Chip::kOpl2 ? 0x5A : (second_set ? 0x5F : 0x5E);
  commands_.insert(commands_.end(), {command, static_cast<uint8_t>(reg & 0xFF), value});
}

std::vector<uint8_t> VgmWriter::finish(uint64_t end_tick) {
  wait_until(vgm_sample_of(end_tick));
  commands_.push_back(0x66);  // end of sound data
  std::vector<uint8_t> file(kHeaderSize, 0);
  file[0] = 'V';
  file[1] = 'g';
  file[2] = 'm';
  file[3] = ' ';
  put32(&file, 0x04, static_cast<uint32_t>(kHeaderSize + commands_.size() - 4));
  put32(&file, 0x08, 0x151);
  put32(&file, 0x18, static_cast<uint32_t>(sample_));
  put32(&file, 0x34, static_cast<uint32_t>(kHeaderSize - 0x34));
  put32(&file, chip_ == Chip::kOpl2 ? 0x50 : 0x5C, chip_ == Chip::kOpl2 ? kOpl2Clock : kOpl3Clock);
  file.insert(file.end(), commands_.begin(), commands_.end());
  return file;
}

}  // namespace adlib

}  // namespace sngcut
