// Converts between UTF-8 and UTF-16 with the Win32 calls.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "platform/utf8_windows.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace sngcut {

std::wstring wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  UINT code_page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  const int length = static_cast<int>(std::min<size_t>(text.size(), INT32_MAX));
  int count = MultiByteToWideChar(code_page, flags, text.data(), length, nullptr, 0);
  if (count <= 0) {
    code_page = CP_ACP;
    flags = 0;
    count = MultiByteToWideChar(code_page, flags, text.data(), length, nullptr, 0);
    if (count <= 0) return std::wstring();
  }
  std::wstring result(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), length, &result[0], count);
  return result;
}

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
  result.pop_back();  // the terminating zero
  return result;
}

}  // namespace sngcut
