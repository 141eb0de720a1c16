// Member names as the tool uses them: UTF-8 kept, any other byte written as %XX.
#include "archive_rules/member_name.h"

#include <gtest/gtest.h>

namespace sngcut {

namespace {

TEST(MemberName, KeepsUtf8AndEscapesEveryOtherByte) {
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"ASCII", "SOUND/MUSIC.XMI", "SOUND/MUSIC.XMI"},
      {"UTF-8 of two, three and four bytes", "\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x8e\xb5",
       "\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x8e\xb5"},
      {"Latin-1", "caf\xe9.XMI", "caf%E9.XMI"},
      {"a character cut by the end", "A\xe2\x82", "A%E2%82"},
      {"a stray continuation byte", "A\x80Z", "A%80Z"},
      {"an overlong slash", "\xc0\xaf", "%C0%AF"},
      {"an overlong of three bytes", "\xe0\x80\xaf", "%E0%80%AF"},
      {"a surrogate", "\xed\xa0\x80", "%ED%A0%80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "%F4%90%80%80"},
      {"a lead byte before ASCII", "\xc3Z", "%C3Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escaped_name(c.bytes), c.expected) << c.name;
  }
}

}  // namespace

}  // namespace sngcut
