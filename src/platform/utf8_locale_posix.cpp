// The thread's UTF-8 locale on POSIX: newlocale() and uselocale(), which touch no other thread.
#include <locale.h>

#include <initializer_list>

#include "platform/utf8_locale.h"

namespace sngcut {

namespace platform {

Utf8Locale::Utf8Locale() {
  // glibc and musl know C.UTF-8; macOS and the BSDs call theirs by a language's name.
  for (const char* name : {"C.UTF-8", "en_US.UTF-8", "UTF-8"}) {
    const locale_t made = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr)) continue;
    made_ = made;
    previous_ = uselocale(made);
    return;
  }
}

Utf8Locale::~Utf8Locale() {
  if (made_ == nullptr) return;
  uselocale(static_cast<locale_t>(previous_));
  freelocale(static_cast<locale_t>(made_));
}

}  // namespace platform

}  // namespace sngcut
