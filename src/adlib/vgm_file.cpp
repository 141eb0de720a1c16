// VGM commands, streamed in blocks, and the header and tag they end with.
#include "adlib/vgm_file.h"

#include <algorithm>
#include <cmath>

#include "adlib/opl_registers.h"

namespace sngcut {

namespace adlib {

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
// What the end takes besides the tag: a key-off for every voice and the end command.
constexpr uint64_t kEndBytes = kOpl3Voices * 3 + 1;

void put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint64_t vgm_sample_of(uint64_t tick) {
  return static_cast<uint64_t>(
      std::llround(static_cast<double>(tick) * kVgmSampleRate / kDriverHertz));
}

bool VgmBytes::append(const uint8_t* data, size_t size) {
  bytes.insert(bytes.end(), data, data + size);
  return true;
}

bool VgmBytes::write_header(const uint8_t* data, size_t size) {
  std::copy(data, data + std::min(size, bytes.size()), bytes.begin());
  return true;
}

VgmWriter::VgmWriter(Chip chip, VgmOutput& out, const VgmTags& tags, uint64_t most_bytes)
    : chip_(chip), out_(out), tag_(gd3_tag(tags)), most_bytes_(most_bytes) {
  key_off_sample_.fill(UINT64_MAX);
  pending_.reserve(kBlockBytes);
  pending_.assign(kVgmHeaderSize, 0);
  bytes_ = kVgmHeaderSize;
}

bool VgmWriter::flush() {
  failed_ = failed_ || (!pending_.empty() && !out_.append(pending_.data(), pending_.size()));
  pending_.clear();
  return !failed_;
}

void VgmWriter::command(std::initializer_list<uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes);
  bytes_ += bytes.size();
  if (pending_.size() >= kBlockBytes) flush();
}

void VgmWriter::wait_to(uint64_t sample) {
  while (sample_ < sample) {
    const uint64_t left = sample - sample_;
    uint32_t step;
    if (left <= 16) {
      step = static_cast<uint32_t>(left);
      command({static_cast<uint8_t>(0x70 + step - 1)});
    } else if (left == 735 || left == 882) {
      step = static_cast<uint32_t>(left);
      command({static_cast<uint8_t>(left == 735 ? 0x62 : 0x63)});
    } else {
      step = static_cast<uint32_t>(std::min<uint64_t>(left, 0xFFFF));
      command({0x61, static_cast<uint8_t>(step & 0xFF), static_cast<uint8_t>(step >> 8)});
    }
    sample_ += step;
  }
}

void VgmWriter::wait_until(uint64_t sample) {
  // The loop's point falls between two commands: the wait across it is split there.
  if (loop_byte_ == 0 && sample_ <= loop_sample_ && loop_sample_ <= sample) {
    wait_to(loop_sample_);
    loop_byte_ = bytes_;
  }
  wait_to(sample);
}

void VgmWriter::write(uint64_t tick, uint16_t reg, uint8_t value) {
  if (full_) return;
  const uint64_t sample = vgm_sample_of(tick);
  // The longest wait, the write and what the end takes, with room to spare.
  const uint64_t most_wait_bytes = 3 * ((sample - std::min(sample, sample_)) / 0xFFFF + 2);
  if (sample > UINT32_MAX || bytes_ + most_wait_bytes + 3 + kEndBytes + tag_.size() > most_bytes_) {
    full_ = true;
    return;
  }
  wait_until(sample);
  const bool second_set = reg >= 0x100;
  const uint8_t write = chip_ == Chip::kOpl2 ? 0x5A : (second_set ? 0x5F : 0x5E);
  command({write, static_cast<uint8_t>(reg & 0xFF), value});
  const int voice = voice_keyed(reg);
  if (voice >= 0 && (registers_[reg] & kKeyOn) != 0 && (value & kKeyOn) == 0) {
    key_off_sample_[static_cast<size_t>(voice)] = sample_;
  }
  registers_[reg & 0x1FF] = value;
}

uint64_t VgmWriter::release_end(uint64_t most) const {
  uint64_t end = sample_;
  for (int voice = 0; voice < voices_of(chip_); ++voice) {
    const uint64_t off = key_off_sample_[static_cast<size_t>(voice)];
    const uint16_t keys = channel_register(kKeyBlockFrequency, voice);
    // A voice still keyed on sounds for as long as the song leaves it so.
    if (off == UINT64_MAX || (registers_[keys] & kKeyOn) != 0) continue;
    const uint64_t release = release_samples(registers_, voice, kVgmSampleRate);
    end = std::max(end, release == UINT64_MAX ? most : std::min(most, off + release));
  }
  return std::min(end, most);
}

void VgmWriter::key_off_all() {
  for (int voice = 0; voice < voices_of(chip_); ++voice) {
    const uint16_t keys = channel_register(kKeyBlockFrequency, voice);
    if ((registers_[keys] & kKeyOn) == 0) continue;
    const uint8_t write = chip_ == Chip::kOpl2 ? 0x5A : (voice >= kChannelsPerSet ? 0x5F : 0x5E);
    command({write, static_cast<uint8_t>(keys & 0xFF),
             static_cast<uint8_t>(registers_[keys] & ~kKeyOn)});
    registers_[keys] &= static_cast<uint8_t>(~kKeyOn);
    key_off_sample_[static_cast<size_t>(voice)] = sample_;
  }
}

bool VgmWriter::finish(uint64_t end_tick, uint64_t release_end_tick) {
  if (full_) {
    // Cut where the file is full: the notes sounding there end with it.
    key_off_all();
  } else {
    wait_until(std::max(sample_, std::min<uint64_t>(vgm_sample_of(end_tick), UINT32_MAX)));
    // The song ends here. The driver leaves a note that was to end later keyed on; the file
    // ends it, so that no player holds it for ever, and goes on for its release with the rest.
    key_off_all();
    const uint64_t most = std::min<uint64_t>(vgm_sample_of(release_end_tick), UINT32_MAX);
    if (most > sample_) wait_until(release_end(most));
  }
  command({0x66});  // end of sound data
  const uint64_t tag_at = bytes_;
  pending_.insert(pending_.end(), tag_.begin(), tag_.end());
  bytes_ += tag_.size();
  if (!flush()) return false;
  std::array<uint8_t, kVgmHeaderSize> header{};
  header[0] = 'V';
  header[1] = 'g';
  header[2] = 'm';
  header[3] = ' ';
  put32(&header[0x04], static_cast<uint32_t>(bytes_ - 4));
  put32(&header[0x08], 0x151);
  put32(&header[0x14], static_cast<uint32_t>(tag_at - 0x14));
  put32(&header[0x18], static_cast<uint32_t>(sample_));
  if (loops() && !full_) {
    put32(&header[0x1C], static_cast<uint32_t>(loop_byte_ - 0x1C));
    put32(&header[0x20], static_cast<uint32_t>(sample_ - loop_sample_));
  }
  put32(&header[0x34], static_cast<uint32_t>(kVgmHeaderSize - 0x34));
  put32(&header[chip_ == Chip::kOpl2 ? 0x50 : 0x5C],
        chip_ == Chip::kOpl2 ? kOpl2Clock : kOpl3Clock);
  return out_.write_header(header.data(), header.size());
}

}  // namespace adlib

}  // namespace sngcut
