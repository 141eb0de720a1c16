// No thread locale to set on Windows, where libarchive's names come as wide strings.
#include "platform/utf8_locale.h"

namespace sngcut {

namespace platform {

Utf8Locale::Utf8Locale() = default;
Utf8Locale::~Utf8Locale() = default;

}  // namespace platform

}  // namespace sngcut
