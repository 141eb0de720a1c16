// Which archive or compressed format a file's first bytes say it is, by the magic numbers the
// command line looks for (src/archive/archive_signature.cpp): the page reads ZIP, tar, ISO 9660
// and gzip itself; the others it names, so that such a file is never said to hold no songs.
const signatures = [
  [0, "PK\x03\x04", "zip"],
  [0, "PK\x05\x06", "zip"],
  [0, "7z\xBC\xAF\x27\x1C", "7z"],
  [0, "Rar!\x1A\x07", "RAR"],
  [0, "MSCF\0\0\0\0", "CAB"],
  [0, "xar!", "xar"],
  [0, "!<arch>\n", "ar"],
  [0, "070701", "cpio"],
  [0, "070702", "cpio"],
  [0, "070707", "cpio"],
  [257, "ustar", "tar"],
  [32769, "CD001", "iso"],
  [0, "\x1F\x8B\x08", "gzip"],
  [0, "BZh", "bzip2"],
  [0, "\xFD7zXZ\0", "xz"],
  [0, "\x28\xB5\x2F\xFD", "zstd"],
  [0, "\x04\x22\x4D\x18", "lz4"],
];

// The bytes a kind is told by: up to ISO 9660's, 32 KiB in.
export const kKindBytes = 32774;
export const readKinds = new Set(["zip", "tar", "iso", "gzip"]);

// The kind of the file whose first bytes are `head`, or null for one searched as it is.
export function archiveKind(head) {
  for (const [offset, text, kind] of signatures) {
    if (offset + text.length > head.length) continue;
    let same = true;
    for (let i = 0; same && i < text.length; ++i) same = head[offset + i] === text.charCodeAt(i);
    if (!same) continue;
    // bzip2's three letters are common in text: its block size digit must follow.
    if (kind === "bzip2" && (head.length < 4 || head[3] < 0x31 || head[3] > 0x39)) continue;
    return kind;
  }
  // LHA: a header's method "-lh?-" or "-lz?-" two bytes in.
  const lha = head.length >= 7 && head[2] === 0x2d && head[3] === 0x6c && (head[4] === 0x68 || head[4] === 0x7a) && head[6] === 0x2d;
  return lha ? "LHA" : null;
}

// A compressed file's songs are named after it less the suffix (disk.img.gz: disk000.xmi).
export function withoutCompressionSuffix(path) {
  const lower = path.toLowerCase();
  for (const suffix of [".gz", ".bz2", ".xz", ".lzma", ".zst", ".lz4"]) {
    if (lower.length > suffix.length && lower.endsWith(suffix)) return path.slice(0, -suffix.length);
  }
  return path;
}
