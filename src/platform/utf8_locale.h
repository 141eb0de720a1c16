// The calling thread's character type as UTF-8 while an Utf8Locale lives, for libarchive,
// which converts the names archives store (UTF-16 in 7z, UTF-8 in ZIP) by the thread's locale:
// the process itself stays in the "C" locale it starts in, and so do its other threads.
#pragma once

namespace sngcut {

namespace platform {

class Utf8Locale {
 public:
  Utf8Locale();  // where the system has no UTF-8 locale, nothing changes
  ~Utf8Locale();
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  void* made_ = nullptr;      // the UTF-8 locale, where one was made
  void* previous_ = nullptr;  // the thread's locale before it
};

}  // namespace platform

}  // namespace sngcut
