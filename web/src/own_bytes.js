// A picked file's own bytes, those of no member (a self-extractor's program in front of its ZIP,
// data after a gzip stream's end), searched as the command line searches them: through the
// core's rules (src/archive_rules/zip_layout), which read the file as they go. The core reads it
// synchronously (a worker can: FileReaderSync), a window of 1 MiB at a time, so that a ZIP's
// local headers, one after another, cost a read of the File for many of them.
const kWindow = 1 << 20;

// `use()` with the core reading `blob` (a File, or bytes in memory seen as a Blob) where it asks.
export function withReadAt(m, blob, use) {
  let window = { start: 0, bytes: new Uint8Array(0) };
  m.readAt = (data, size, offset) => {
    try {
      if (blob.bytes instanceof Uint8Array) {
        const bytes = blob.bytes.subarray(offset, offset + size);
        m.HEAPU8.set(bytes, data);
        return bytes.length;
      }
      if (offset < window.start || offset + size > window.start + window.bytes.length) {
        const end = Math.min(blob.size, offset + Math.max(size, kWindow));
        window = { start: offset, bytes: new Uint8Array(new FileReaderSync().readAsArrayBuffer(blob.slice(offset, end))) };
      }
      const bytes = window.bytes.subarray(offset - window.start, offset - window.start + size);
      m.HEAPU8.set(bytes, data);
      return bytes.length;
    } catch {
      return -1;
    }
  };
  try {
    return use();
  } finally {
    m.readAt = null;
  }
}

// Whether `blob` is a ZIP by its end record and directory, wherever its first member starts.
export const zipFound = (m, blob) => withReadAt(m, blob, () => m._sngcut_zip_found(blob.size) === 1);

// Sets up the scan `handle` for `blob`'s own bytes: its songs numbered from `first`, those in
// `skips` ([begin, end] pairs) or in a ZIP's members (`zip`) passed over. Whether the bytes left
// are worth a search (room for a song, and a song's start in them).
export function ownBytes(m, handle, { blob, first = 0, skips = [], zip = false }) {
  return withReadAt(m, blob, () => {
    m._sngcut_scan_own(handle, first);
    if (zip && m._sngcut_scan_zip_skips(handle, blob.size) !== 1) return false;
    for (const [begin, end] of skips) m._sngcut_scan_skip(handle, begin, end);
    return m._sngcut_scan_own_worth(handle, blob.size) === 1;
  });
}
