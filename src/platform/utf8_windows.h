// Names in UTF-8, as the rest of sngcut holds them, to and from the UTF-16 of the Win32 calls.
#pragma once

#include <string>
#include <string_view>

namespace sngcut {

// `text` in UTF-16. Text that is not valid UTF-8 is read in the ANSI code page instead, the way
// the C runtime hands out a narrow argv; empty if neither reads it.
std::wstring wide(std::string_view text);

// `text`, ending with a zero, in UTF-8.
std::string utf8(const wchar_t* text);

}  // namespace sngcut
