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

std::string text_in;   // what the next call reads
std::string text_out;  // what the last call gave

}  // namespace
}  // namespace sngcut

using namespace sngcut;

extern "C" {

// Room for the `size` bytes the next call reads, which JavaScript writes there.
EMSCRIPTEN_KEEPALIVE char* sngcut_text_in(uint32_t size) {
  text_in.assign(size, '\0');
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

// The format the bytes in begin, as a message names it ("zip", "RAR", ...), or null.
EMSCRIPTEN_KEEPALIVE const char* sngcut_archive_kind() {
  return archive_kind(reinterpret_cast<const uint8_t*>(text_in.data()), text_in.size());
}

// The path in less a compression suffix, out.
EMSCRIPTEN_KEEPALIVE void sngcut_without_compression_suffix() {
  text_out = without_compression_suffix(text_in);
}

// The member's name whose bytes are in, in UTF-8, out.
EMSCRIPTEN_KEEPALIVE void sngcut_member_name() {
  text_out = escaped_name(text_in);
}

// Whether the member path in stays below its folder: 1, the path made of its parts out; 0, why
// not out ("has '..' in its path").
EMSCRIPTEN_KEEPALIVE int sngcut_member_path() {
  MemberPath checked = check_member_path(text_in);
  text_out = checked.safe ? std::move(checked.path) : std::move(checked.reason);
  return checked.safe ? 1 : 0;
}

}  // extern "C"
