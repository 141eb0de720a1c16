// The chip's register writes as a VGM 1.51 file, the form VGM players and chip-music archives
// take: YM3812 for an OPL2, YMF262 for an OPL3, the waits in samples of 44,100 Hz, the loop
// point of an endless song, and a GD3 tag. Written out as it is made: only the header waits for
// the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "adlib/gd3_tag.h"
#include "adlib/opl_driver.h"
#include "adlib/opl_release.h"

namespace sngcut {

namespace adlib {

// The driver's timer: the PC's timer (1,193,182 Hz) divided by 9,943, near 120 Hz.
constexpr double kDriverHertz = 1193182.0 / 9943.0;
constexpr uint32_t kVgmSampleRate = 44100;
constexpr uint32_t kOpl2Clock = 3579545;
constexpr uint32_t kOpl3Clock = 14318180;
constexpr size_t kVgmHeaderSize = 0x80;  // VGM 1.51's
// The most a VGM file holds: its offsets and its count of samples are 32 bits.
constexpr uint64_t kVgmMostBytes = UINT32_MAX;

// The sample of 44,100 Hz at which driver tick `tick` falls.
uint64_t vgm_sample_of(uint64_t tick);

// Where the file's bytes go: in order, then its header over the first kVgmHeaderSize.
class VgmOutput {
 public:
  virtual ~VgmOutput() = default;
  virtual bool append(const uint8_t* data, size_t size) = 0;
  virtual bool write_header(const uint8_t* data, size_t size) = 0;
};

// A VGM file kept in memory, for a file the caller hands on whole.
class VgmBytes : public VgmOutput {
 public:
  bool append(const uint8_t* data, size_t size) override;
  bool write_header(const uint8_t* data, size_t size) override;
  std::vector<uint8_t> bytes;
};

class VgmWriter : public RegisterSink {
 public:
  // The file's header (to be filled in) goes out at once. At most `most_bytes` are written:
  // the writes that would pass it are left off, and the file ends where the first of them was
  // (full() says so).
  VgmWriter(Chip chip, VgmOutput& out, const VgmTags& tags, uint64_t most_bytes = kVgmMostBytes);
  // The point an endless song loops back to, at `tick`; before the writes.
  void loop_at(uint64_t tick) { loop_sample_ = vgm_sample_of(tick); }
  void write(uint64_t tick, uint16_t reg, uint8_t value) override;
  // Ends the file at `end_tick`, the voices still keyed on keyed off there, or later where the
  // voices are still heard then, until the last falls silent and up to `release_end_tick`; then
  // the tag and the header. The loop point holds where the file goes on past it. False where the
  // output refused bytes.
  bool finish(uint64_t end_tick, uint64_t release_end_tick);

  // The writes were cut at the most the file may hold.
  bool full() const { return full_; }
  uint64_t samples() const { return sample_; }
  bool loops() const { return loop_byte_ != 0 && loop_sample_ < sample_; }

 private:
  void wait_until(uint64_t sample);
  void wait_to(uint64_t sample);
  void command(std::initializer_list<uint8_t> bytes);
  bool flush();
  // The sample the voices keyed off last are silent at, up to `most`.
  uint64_t release_end(uint64_t most) const;
  void key_off_all();

  Chip chip_;
  VgmOutput& out_;
  std::vector<uint8_t> tag_;
  uint64_t most_bytes_;
  std::vector<uint8_t> pending_;  // commands not yet out
  uint64_t bytes_ = 0;            // the file's so far, pending ones among them
  uint64_t sample_ = 0;           // where the commands so far end
  uint64_t loop_sample_ = UINT64_MAX;
  uint64_t loop_byte_ = 0;  // where the loop's first command is; 0: none yet
  bool full_ = false;
  bool failed_ = false;
  OplRegisters registers_{};
  std::array<uint64_t, kOpl3Voices> key_off_sample_;  // UINT64_MAX: never keyed off
};

}  // namespace adlib

}  // namespace sngcut
