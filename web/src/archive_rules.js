// The library's rules of archives, as the command line applies them (web/archive_bindings.cpp):
// which format a file's first bytes begin, a compressed file's songs named after it less its
// suffix, a member's name in UTF-8 and whether its path stays below the folder it is read
// into. `m` is the core. Text goes in and comes out as UTF-8 with its length, so that a zero
// byte in a name is kept, not taken for its end.
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Hands `bytes` to the core for the next rule.
function put(m, bytes) {
  m.HEAPU8.set(bytes, m._sngcut_text_in(bytes.length));
}

const taken = (m) => {
  const at = m._sngcut_text_out();
  return decoder.decode(m.HEAPU8.subarray(at, at + m._sngcut_text_out_size()));
};

// How many of a file's first bytes archiveKind() looks at (ISO 9660's say what it is 32 KiB in).
export const kindBytes = (m) => m._sngcut_archive_kind_bytes();

// The format of the file whose first bytes are `head`, as a message names it ("zip", "tar",
// "iso", "gzip", "7z", "RAR", ...), or null for one searched as it is.
export function archiveKind(m, head) {
  put(m, head);
  const kind = m._sngcut_archive_kind();
  return kind ? m.UTF8ToString(kind) : null;
}

// A compressed file's songs are named after it less the suffix (disk.img.gz: disk000.xmi).
export function withoutCompressionSuffix(m, path) {
  put(m, encoder.encode(path));
  m._sngcut_without_compression_suffix();
  return taken(m);
}

// A member's name from the bytes its archive stores: UTF-8 as stored, a byte that is no UTF-8
// written %XX (caf%E9.XMI), whatever the archive's encoding was.
export function memberName(m, bytes) {
  put(m, bytes);
  m._sngcut_member_name();
  return taken(m);
}

// Whether a member's path (or a path in the zip) stays below the folder it is unpacked into:
// { safe, path, reason }, the path's parts joined by "/" with no "." or empty part, or why it
// is refused. A picked file's name may hold anything its system allows, "..\..\x" on Linux,
// and an unzip on Windows would follow it.
export function checkMemberPath(m, given) {
  put(m, encoder.encode(given));
  const safe = m._sngcut_member_path() === 1;
  const text = taken(m);
  return safe ? { safe, path: text, reason: "" } : { safe, path: "", reason: text };
}
