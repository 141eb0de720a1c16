// Reads a File in slices (Blob.slice), never whole, so that a file of any size, past 4 GiB too,
// can be searched. Chromium reads one slice at a time slowly and several at once fast, fastest
// spread over a few threads: each of a few workers (read_worker.js) reads every few slices
// ahead, and they are taken here in order, moved, not copied, from the worker that read them,
// and moved back to it once taken, to be read into again.
export const kSliceSize = 16 << 20;
const kReaders = 4;
const kSlicesAheadEach = 2;

export class ReadError extends Error {}

// A file of one slice read in the calling thread: starting readers for it would cost more than
// the read, many times over for a folder of small files.
export async function readWhole(file) {
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    throw new ReadError(`${error.name || "Error"}: ${error.message}`);
  }
  if (bytes.length !== file.size) throw new ReadError("the file changed while it was read");
  return bytes;
}

// Calls `take(bytes, end)` with each slice in order; `end` is the offset just past it. The
// bytes are lent: `take` must be done with them when it returns (or its promise settles).
export async function readInSlices(file, take, sliceSize = kSliceSize) {
  const count = Math.ceil(file.size / sliceSize);
  if (count <= 1) {
    if (count === 1) await take(await readWhole(file), file.size);
    return;
  }
  const readerCount = Math.max(1, Math.min(kReaders, count));
  const arrived = new Map(); // slice index -> { bytes } or { error }
  let wake = null;
  const readers = Array.from({ length: readerCount }, (_, first) => {
    const reader = new Worker(new URL("./read_worker.js", import.meta.url));
    reader.onmessage = (event) => {
      arrived.set(event.data.index, event.data);
      if (wake) wake();
    };
    reader.onerror = (event) => {
      event.preventDefault();
      arrived.set(-1, { error: event.message || "a reader failed" });
      if (wake) wake();
    };
    reader.postMessage({ file, sliceSize, first, step: readerCount, ahead: kSlicesAheadEach });
    return reader;
  });
  try {
    for (let index = 0; index < count; ++index) {
      while (!arrived.has(index) && !arrived.has(-1)) await new Promise((resolve) => (wake = resolve));
      wake = null;
      const slice = arrived.get(index) ?? arrived.get(-1);
      arrived.delete(index);
      if (slice.error) throw new ReadError(slice.error);
      const offset = index * sliceSize;
      const length = Math.min(sliceSize, file.size - offset);
      if (slice.length !== length) throw new ReadError("the file changed while it was read");
      await take(new Uint8Array(slice.bytes, 0, length), offset + length);
      readers[index % readerCount].postMessage({ back: slice.bytes }, [slice.bytes]);
    }
  } finally {
    for (const reader of readers) reader.terminate();
  }
}
