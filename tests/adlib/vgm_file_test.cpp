// VGM files as players read them: the header's fields, the write commands of each chip, waits.
#include "adlib/vgm_file.h"

#include <gtest/gtest.h>

namespace sngcut {
namespace {

using adlib::Chip;

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

TEST(VgmFile, HeaderAndCommandsForEachChip) {
  for (const Chip chip : {Chip::kOpl2, Chip::kOpl3}) {
    adlib::VgmWriter vgm(chip);
    vgm.write(0, 0x20, 0x01);
    vgm.write(0, 0x105, 0x01);
    vgm.write(1, 0xB0, 0x2E);    // one tick: 367 samples
    vgm.write(121, 0xB0, 0x0E);  // a second later
    const std::vector<uint8_t> file = vgm.finish(241);
    const bool opl3 = chip == Chip::kOpl3;
    ASSERT_GE(file.size(), 0x80u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "Vgm ");
    EXPECT_EQ(le32(file, 0x04), file.size() - 4);
    EXPECT_EQ(le32(file, 0x08), 0x151u);
    EXPECT_EQ(le32(file, 0x18), adlib::vgm_sample_of(241));
    EXPECT_EQ(le32(file, 0x34) + 0x34, 0x80u);
    EXPECT_EQ(le32(file, 0x50), opl3 ? 0u : 3579545u);
    EXPECT_EQ(le32(file, 0x5C), opl3 ? 14318180u : 0u);
    const uint8_t port0 = opl3 ? 0x5E : 0x5A;
    const std::vector<uint8_t> expected = {port0,
                                           0x20,
                                           0x01,  // at once
                                           static_cast<uint8_t>(opl3 ? 0x5F : 0x5A),
                                           0x05,
                                           0x01,
                                           0x61,
                                           0x6F,
                                           0x01,  // 367
                                           port0,
                                           0xB0,
                                           0x2E,
                                           0x61,
                                           0x44,
                                           0xAC,  // 44,100 more: 121 ticks end at sample 44,467
                                           port0,
                                           0xB0,
                                           0x0E,
                                           0x61,
                                           0x43,
                                           0xAC,  // 44,099: 241 ticks end at sample 88,566
                                           0x66};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 0x80, file.end()), expected);
  }
  EXPECT_EQ(adlib::vgm_sample_of(1), 367u);
  EXPECT_EQ(adlib::vgm_sample_of(121), 44467u);
  EXPECT_EQ(adlib::vgm_sample_of(241), 88566u);
}

TEST(VgmFile, LongAndShortWaitsTakeTheirCommands) {
  adlib::VgmWriter vgm(Chip::kOpl2);
  const std::vector<uint8_t> file = vgm.finish(1000);  // 367,492 samples
  const std::vector<uint8_t> commands(file.begin() + 0x80, file.end());
  uint64_t samples = 0;
  for (size_t i = 0; i < commands.size() - 1;) {
    const uint8_t command = commands[i];
    if (command == 0x61) {
      samples += commands[i + 1] | commands[i + 2] << 8;
      i += 3;
    } else if (command >= 0x70 && command <= 0x7F) {
      samples += command - 0x6F;
      ++i;
    } else {
      samples += command == 0x62 ? 735 : 882;
      ++i;
    }
  }
  EXPECT_EQ(samples, adlib::vgm_sample_of(1000));
  EXPECT_EQ(commands.back(), 0x66);
}

}  // namespace
}  // namespace sngcut
