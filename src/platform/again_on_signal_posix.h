// A POSIX system call made again while a signal cuts it short: the one rule for EINTR of the
// disk's calls and the long paths' opens.
#pragma once

#include <errno.h>

namespace sngcut {

// Makes the system call `call` again while a signal cuts it short (EINTR): its result, or -1
// with errno saying why it failed.
template <class Call>
auto again_on_signal(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace sngcut
