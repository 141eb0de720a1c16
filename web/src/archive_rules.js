// The library's rules of archives, as the command line applies them (web/archive_bindings.cpp):
// which format a file's first bytes begin, a compressed file's songs named after it less its
// suffix, a member's name in UTF-8 and whether its path stays below the folder it is read
// into. `m` is the core. Text goes in and comes out as UTF-8 with its length, so that a zero
// byte in a name is kept, not taken for its end; what comes back as it went in is not read back.
const decoder = new TextDecoder();

// Hands `bytes` to the core for the next rule; how many. The room is asked for first: the core's
// memory may grow for it, and a view of it taken before would be of the old.
function put(m, bytes) {
  const at = m._sngcut_text_in(bytes.length);
  m.HEAPU8.set(bytes, at);
  return bytes.length;
}

// Hands `text` to the core as UTF-8 (at most 3 bytes a UTF-16 unit, and the zero after them
// that the core's writer adds); how many bytes.
function putText(m, text) {
  const room = text.length * 3 + 1;
  return m.stringToUTF8(text, m._sngcut_text_in(room), room);
}

// What the last rule gave.
const taken = (m) => {
  const at = m._sngcut_text_out();
  return decoder.decode(m.HEAPU8.subarray(at, at + m._sngcut_text_out_size()));
};

// How many of a file's first bytes archiveKind() looks at (ISO 9660's say what it is 32 KiB in).
export const kindBytes = (m) => m._sngcut_archive_kind_bytes();

// The format of the file whose first bytes are `head`, as a message names it ("zip", "tar",
// "iso", "gzip", "7z", "RAR", ...), or null for one searched as it is.
export function archiveKind(m, head) {
  const kind = m._sngcut_archive_kind(put(m, head));
  return kind ? m.UTF8ToString(kind) : null;
}

// A compressed file's songs are named after it less the suffix (disk.img.gz: disk000.xmi).
export function withoutCompressionSuffix(m, path) {
  m._sngcut_without_compression_suffix(putText(m, path));
  return taken(m);
}

// A member's name from the bytes its archive stores: UTF-8 as stored, a byte that is no UTF-8
// written %XX (caf%E9.XMI), whatever the archive's encoding was.
export function memberName(m, bytes) {
  return m._sngcut_member_name(put(m, bytes)) === 1 ? decoder.decode(bytes) : taken(m);
}

// Whether a member's path (or a path in the zip) stays below the folder it is unpacked into:
// { safe, path, reason }, the path's parts joined by "/" with no "." or empty part, or why it
// is refused. A picked file's name may hold anything its system allows, "..\..\x" on Linux,
// and an unzip on Windows would follow it.
export function checkMemberPath(m, given) {
  const checked = m._sngcut_member_path(putText(m, given));
  if (checked === 2) return { safe: true, path: given, reason: "" };
  // Neither a path let through nor a reason holds a zero byte: read up to the core's.
  const text = m.UTF8ToString(m._sngcut_text_out());
  return checked === 1 ? { safe: true, path: text, reason: "" } : { safe: false, path: "", reason: text };
}
