// Names escaped for a terminal: control characters can't reach it, the rest is kept as it is.
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sngcut {
namespace {

TEST(Printable, EscapesWhatATerminalWouldObey) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"MUSIC.XMI", "MUSIC.XMI"},
      {"song\x1b]0;PWNED\a\x1b[2J.dat", "song\\033]0;PWNED\\007\\033[2J.dat"},
      {"two\nlines", "two\\012lines"},
      {"del\x7f", "del\\177"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 \\302\\2332J"},  // U+009B, CSI, in UTF-8
      {"lone \x9b"
       "2J",
       "lone \\2332J"},  // CSI as an 8-bit terminal reads it
      {"M\xc3\xbcsik/\xe6\x9b\xb2.xmi", "M\xc3\xbcsik/\xe6\x9b\xb2.xmi"},  // UTF-8 is kept
      {"C:\\GAMES\\SONG.DAT", "C:\\GAMES\\SONG.DAT"},
      {"a\\033b", "a\\\\033b"},  // reads back as the name, not as an escape
      {std::string("nul\0byte", 8), "nul\\000byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace sngcut
