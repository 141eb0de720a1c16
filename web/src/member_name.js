// An archive member's name as the command line gives it: UTF-8 as stored, a byte that is no
// UTF-8 written %XX (caf%E9.XMI), whatever the archive's encoding was.
const decoder = new TextDecoder("utf-8", { fatal: true });

// The length of the UTF-8 sequence at `at`, or 0 where it is none.
function sequenceAt(bytes, at) {
  const first = bytes[at];
  const length = first < 0x80 ? 1 : first >= 0xc2 && first < 0xe0 ? 2 : first >= 0xe0 && first < 0xf0 ? 3 : first >= 0xf0 && first < 0xf5 ? 4 : 0;
  if (length <= 1 || at + length > bytes.length) return at + length <= bytes.length ? length : 0;
  try {
    decoder.decode(bytes.subarray(at, at + length));
    return length;
  } catch {
    return 0;
  }
}

export function memberName(bytes) {
  try {
    return decoder.decode(bytes);
  } catch {
    // Not all UTF-8: sequence by sequence.
  }
  let name = "";
  for (let at = 0; at < bytes.length;) {
    const length = sequenceAt(bytes, at);
    if (length === 0) {
      name += `%${bytes[at].toString(16).toUpperCase().padStart(2, "0")}`;
      ++at;
    } else {
      name += decoder.decode(bytes.subarray(at, at + length));
      at += length;
    }
  }
  return name;
}
