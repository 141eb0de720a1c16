// What the page and its workers say to one another: every message carries a `type` named here,
// and both sides of each worker take the names from this one file, so that a message one side
// sends is one the other knows.

// To the scan worker (scan_worker.js): { type: read, sources, minimum, all, formats, sliceSize,
// first }. Back from it: { type: batch, events }, each event one of ScanEvent.
export const ScanMessage = Object.freeze({ read: "read", batch: "batch" });

// What a batch from the scan worker tells, in the order it happened.
export const ScanEvent = Object.freeze({
  songs: "songs", // { songs: records, index, path, blob }: a search's new songs
  progress: "progress", // { progress: bytes read, index, path }
  unreadable: "unreadable", // { path, reason, read }: a source that can't be read
  warning: "warning", // { text }: said on the page, the reading going on
  empty: "empty", // { path }: a file without songs
  heldBack: "heldBack", // { path, count }: a file whose songs are all under the minimum
  finished: "finished", // { index, searched }: a source read, and how many files it was
  done: "done", // every source read
  failed: "failed", // { reason }: the worker stopped, outside any one source
});

// To a reader (read_worker.js): { type: read, file, sliceSize, first, step, ahead }, then
// { type: back, bytes } with each slice's buffer handed back. From it: { type: slice, index,
// bytes, length } or { type: failed, index, reason }.
export const ReaderMessage = Object.freeze({ read: "read", back: "back", slice: "slice", failed: "failed" });

// To the chip's worker (opl_worker.js): { type: render, id, writes, opl, endTick, hertz, ending,
// from }. From it, for render `id`: { type: piece, left, right }, then { type: done } or
// { type: failed, reason }.
export const ChipMessage = Object.freeze({ render: "render", piece: "piece", done: "done", failed: "failed" });
