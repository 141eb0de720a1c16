// Tests of the JSON written for each song: every kind of value, and strings of any bytes.
#include "describe/json_line.h"

#include <gtest/gtest.h>

namespace sngcut {

namespace {

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
  struct {
    std::string text;
    std::string expected;
  } const cases[] = {
      {"GAME.DAT", "\"GAME.DAT\""},
      {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
      {"tab\there\nline", "\"tab\\u0009here\\u000aline\""},
      {"M\xC3\xBCsik \xE6\x9B\xB2 \xF0\x9F\x8E\xB5",
       "\"M\xC3\xBCsik \xE6\x9B\xB2 \xF0\x9F\x8E\xB5\""},
      {"caf\xE9.dat", "\"caf\\u00e9.dat\""},                     // Latin-1 é, not UTF-8
      {"\xC3", "\"\\u00c3\""},                                   // a sequence cut short
      {"\xC0\xAF", "\"\\u00c0\\u00af\""},                        // overlong "/"
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},             // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},  // past U+10FFFF
      {std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.expected) << c.text;
}

TEST(JsonLine, WritesEachKindOfValueOnOneLine) {
  JsonLine line;
  line.field("source", "G.DAT")
      .field("index", int64_t{3})
      .field("duration", 2.5)
      .field("truncated", false)
      .field("midi_file", std::optional<std::string>())
      .field("tempo", std::optional<int64_t>(500000))
      .field("chunks", std::vector<std::string>{"TIMB", "EVNT"})
      .field("channels", std::vector<int>{1, 10})
      .raw("loops", JsonLine().field("count", int64_t{0}).object());
  EXPECT_EQ(line.text(),
            "{\"source\":\"G.DAT\",\"index\":3,\"duration\":2.500,\"truncated\":false,"
            "\"midi_file\":null,\"tempo\":500000,\"chunks\":[\"TIMB\",\"EVNT\"],"
            "\"channels\":[1,10],\"loops\":{\"count\":0}}\n");
}

}  // namespace

}  // namespace sngcut
