// Timbre banks read as the driver reads them, and the bytes that are no bank.
#include "adlib/timbre_bank.h"

#include <gtest/gtest.h>

#include "adlib/bank_fixture.h"

namespace sngcut {
namespace {

using adlib::Timbre;
using adlib::TimbreBank;

std::optional<TimbreBank> read_bank(const std::vector<uint8_t>& bytes, std::string* problem) {
  return TimbreBank::read(bytes.data(), bytes.size(), problem);
}

TEST(TimbreBank, ReadsEachKindOfRecordAndTheFirstEntryWins) {
  std::vector<uint8_t> four(23);
  for (size_t i = 0; i < four.size(); ++i) four[i] = static_cast<uint8_t>(0x10 + i);
  const auto bytes = fixture::timbre_bank({
      {3, 0, fixture::two_operator(-5, {1, 2, 3, 4, 5}, 0x0E, {6, 7, 8, 9, 10})},
      {4, 1, four},
      {3, 0, fixture::two_operator(7, {0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0})},  // shadowed
      {127, 127, {1, 2, 3}},                                                  // an effect
  });
  std::string problem;
  const auto bank = read_bank(bytes, &problem);
  ASSERT_TRUE(bank) << problem;
  EXPECT_EQ(bank->size(), 4u);
  const Timbre* two = bank->find(0, 3);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->kind, Timbre::Kind::kTwoOperator);
  EXPECT_EQ(two->transpose, -5);
  EXPECT_EQ(two->operators[0].characteristic, 1);
  EXPECT_EQ(two->operators[0].wave, 5);
  EXPECT_EQ(two->feedback_connection, 0x0E);
  EXPECT_EQ(two->operators[1].characteristic, 6);
  EXPECT_EQ(two->operators[1].wave, 10);
  const Timbre* wide = bank->find(1, 4);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->kind, Timbre::Kind::kFourOperator);
  // Record bytes 14 to 18 and 20 to 24 (counting the length field): the data's 12-16 and 18-22.
  EXPECT_EQ(wide->operators[2].characteristic, 0x10 + 12);
  EXPECT_EQ(wide->operators[3].characteristic, 0x10 + 18);
  EXPECT_EQ(wide->operators[3].wave, 0x10 + 22);
  EXPECT_EQ(bank->find(127, 127)->kind, Timbre::Kind::kEffect);
  EXPECT_EQ(bank->find(3, 0), nullptr);  // (patch 0, bank 3): the order matters
  EXPECT_TRUE(bank->has_four_operator());
}

TEST(TimbreBank, RefusesBytesThatAreNoBank) {
  auto good = fixture::timbre_bank({{0, 0, fixture::two_operator(0, {}, 0, {})}});
  auto outside = good;
  outside[2] = 0xF0;  // the first entry's offset, past the end
  auto short_record = good;
  short_record.resize(good.size() - 1);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"no end entry", {0, 0, 12, 0, 0, 0}},
      {"only the end entry", {0xFF, 0xFF, 0, 0, 0, 0}},
      {"a timbre outside the file", outside},
      {"a timbre cut short", short_record},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(read_bank(c.bytes, &problem)) << c.what;
    EXPECT_NE(problem.find("is not a timbre bank"), std::string::npos) << c.what << ": " << problem;
  }
}

}  // namespace
}  // namespace sngcut
