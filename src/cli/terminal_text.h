// Names as they may be shown on a terminal: a file or member name can hold any byte, and one
// that holds control characters would move the cursor, clear the screen or retitle the window.
#pragma once

#include <string>
#include <string_view>

namespace sngcut {

// `text` with every C0 control character, DEL and C1 control character (U+0080 to U+009F in
// UTF-8, or a lone byte 0x80 to 0x9F) written as a backslash and three octal digits, as `ls -b`
// writes them ("\033" for ESC), and a backslash that would begin such an escape doubled, so that
// the escaped text reads back unambiguously. Everything else, UTF-8 included, is kept.
std::string printable(std::string_view text);

}  // namespace sngcut
