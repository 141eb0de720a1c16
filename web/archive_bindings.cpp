// The page's way into the library's rules of archives (src/archive_rules): which format a file's
// first bytes begin, a compressed file's name less its suffix, a member's name in UTF-8 and
// whether its path stays below its folder, so that the page's own readers of ZIP, tar and ISO
// 9660 name and refuse members as the command line does. Text goes in and out through two
// buffers of the core's, with its length: a name may hold a zero byte.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "archive_rules/archive_signature.h"
#include "archive_rules/member_name.h"
#include "archive_rules/member_path.h"

namespace sngcut {
namespace {

std::string text_in;   // room for what the next call reads
std::string text_out;  // what the last call gave

// The first `size` bytes of text_in.
std::string given(uint32_t size) {
  return text_in.substr(0, size);
}

}  // namespace
}  // namespace sngcut

using namespace sngcut;

extern "C" {

// Room for up to `size` bytes of what the next call reads, which JavaScript writes there; the
// call is told how many it wrote.
EMSCRIPTEN_KEEPALIVE char* sngcut_text_in(uint32_t size) {
  if (text_in.size() < size) text_in.resize(size);
  return &text_in[0];
}

// What the last call gave, and its length in bytes.
EMSCRIPTEN_KEEPALIVE const char* sngcut_text_out() {
  return text_out.data();
}
EMSCRIPTEN_KEEPALIVE uint32_t sngcut_text_out_size() {
  return static_cast<uint32_t>(text_out.size());
}

// How many of a file's first bytes tell its format.
EMSCRIPTEN_KEEPALIVE uint32_t sngcut_archive_kind_bytes() {
  return static_cast<uint32_t>(kSignatureSpan);
}

// The format the `size` bytes in begin, as a message names it ("zip", "RAR", ...), or null.
EMSCRIPTEN_KEEPALIVE const char* sngcut_archive_kind(uint32_t size) {
  return archive_kind(reinterpret_cast<const uint8_t*>(text_in.data()), size);
}

// The path of `size` bytes in less a compression suffix, out.
EMSCRIPTEN_KEEPALIVE void sngcut_without_compression_suffix(uint32_t size) {
  text_out = without_compression_suffix(given(size));
}

// The member's name whose `size` bytes are in, in UTF-8: 1, the bytes as they are (most names);
// 0, escaped, out.
EMSCRIPTEN_KEEPALIVE int sngcut_member_name(uint32_t size) {
  const std::string bytes = given(size);
  text_out = escaped_name(bytes);
  return text_out == bytes ? 1 : 0;
}

// Whether the member path of `size` bytes in stays below its folder: 2, as it is (most paths);
// 1, as the path made of its parts, out; 0, not, why out ("has '..' in its path").
EMSCRIPTEN_KEEPALIVE int sngcut_member_path(uint32_t size) {
  const std::string path = given(size);
  MemberPath checked = check_member_path(path);
  if (!checked.safe) {
    text_out = std::move(checked.reason);
    return 0;
  }
  if (checked.path == path) return 2;
  text_out = std::move(checked.path);
  return 1;
}

}  // extern "C"
