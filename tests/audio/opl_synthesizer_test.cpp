// The emulated chip playing a song through the driver's model: sound while the notes play, a
// short release, and the song's length.
#include "audio/opl_synthesizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "adlib/bank_fixture.h"
#include "xmi_fixture.h"

namespace sngcut {
namespace {

TEST(OplSynthesizer, PlaysTheSongAndEndsWithItsRelease) {
  std::string problem;
  auto synthesizer = OplSynthesizer::load(44100, &problem);
  ASSERT_TRUE(synthesizer) << problem;
  const auto bank_bytes = fixture::timbre_bank(
      {{68, 0,
        fixture::two_operator(0, {0x21, 0x10, 0xF1, 0x53, 0}, 0x06, {0x31, 0x00, 0xF2, 0x74, 0})}});
  const auto bank = *adlib::TimbreBank::read(bank_bytes.data(), bank_bytes.size(), &problem);
  fixture::SongSpec recipe;
  recipe.notes = {{0, 1, 60, 127, 120}, {120, 1, 64, 127, 120}};  // two seconds on channel 2
  const auto data = fixture::form_data(fixture::song(recipe));
  for (const adlib::Chip chip : {adlib::Chip::kOpl2, adlib::Chip::kOpl3}) {
    std::vector<float> samples;
    const std::atomic<bool> cancel{false};
    adlib::OplPlay play;
    const auto played = synthesizer->play(
        data.data(), data.size(), bank, chip, 0, UINT64_MAX,
        [&](const float* frames, size_t count) {
          samples.insert(samples.end(), frames, frames + 2 * count);
          return true;
        },
        cancel, &play);
    ASSERT_EQ(played, OplSynthesizer::Played::kWhole);
    const size_t frames = samples.size() / 2;
    EXPECT_GE(frames, 2 * 44100u);           // the notes
    EXPECT_LE(frames, 2 * 44100u + 45000u);  // and a second of release at most
    double energy = 0;
    for (size_t i = 0; i < 44100; ++i) energy += samples[2 * i] * samples[2 * i];
    EXPECT_GT(std::sqrt(energy / 44100), 0.01) << "silent";
  }
}

}  // namespace
}  // namespace sngcut
