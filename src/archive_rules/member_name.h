// A member's name as the tool uses it, in UTF-8: a name stored in another encoding that could
// not be converted keeps its bytes, the ones that are no UTF-8 written as %XX. Plain string
// code, tested everywhere.
#pragma once

#include <string>

namespace sngcut {

// `bytes` where it is UTF-8; otherwise each byte that is not part of a UTF-8 character as
// '%' and two upper-case hex digits.
std::string escaped_name(const std::string& bytes);

}  // namespace sngcut
