// Reads a File in slices (Blob.slice), never whole, so that a file of any size, past 4 GiB too,
// can be searched. Chromium reads one slice at a time slowly and several at once fast, fastest
// spread over a few threads: each of a few workers (read_worker.js) reads every few slices
// ahead, and they are taken here in order, moved, not copied, from the worker that read them,
// and moved back to it once taken, to be read into again.
import { ReaderMessage } from "./worker_messages.js";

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

// The readers of a file of `count` slices, each reading every few slices from its own first;
// the slices they send are kept until taken, in any order.
const kReaderFailed = -1; // where a reader's failure is kept: it ends the reading, whatever slice is awaited
function startReaders(file, sliceSize, count) {
  const readerCount = Math.max(1, Math.min(kReaders, count));
  const arrived = new Map(); // slice index (or kReaderFailed): the reader's message
  let wake = null;
  const arrive = (index, message) => {
    arrived.set(index, message);
    if (wake) wake();
  };
  const workers = Array.from({ length: readerCount }, (_, first) => {
    const reader = new Worker(new URL("./read_worker.js", import.meta.url));
    reader.onmessage = ({ data }) => arrive(data.index, data);
    reader.onerror = (event) => {
      event.preventDefault();
      arrive(kReaderFailed, { type: ReaderMessage.failed, reason: event.message || "a reader failed" });
    };
    reader.postMessage({ type: ReaderMessage.read, file, sliceSize, first, step: readerCount, ahead: kSlicesAheadEach });
    return reader;
  });
  return {
    // Slice `index` ({ bytes, length }) once it is read; throws where it or a reader failed.
    async slice(index) {
      while (!arrived.has(index) && !arrived.has(kReaderFailed)) await new Promise((resolve) => (wake = resolve));
      wake = null;
      const slice = arrived.get(index) ?? arrived.get(kReaderFailed);
      arrived.delete(index);
      if (slice.type === ReaderMessage.failed) throw new ReadError(slice.reason);
      return slice;
    },
    // The buffer of slice `index`, taken, back to the reader that read it, to be read into again.
    handBack(index, bytes) {
      workers[index % readerCount].postMessage({ type: ReaderMessage.back, bytes }, [bytes]);
    },
    end() {
      for (const reader of workers) reader.terminate();
    },
  };
}

// Calls `take(bytes, end)` with each slice in order; `end` is the offset just past it. The
// bytes are lent: `take` must be done with them when it returns (or its promise settles).
export async function readInSlices(file, take, sliceSize = kSliceSize) {
  const count = Math.ceil(file.size / sliceSize);
  if (count <= 1) {
    if (count === 1) await take(await readWhole(file), file.size);
    return;
  }
  const readers = startReaders(file, sliceSize, count);
  try {
    for (let index = 0; index < count; ++index) {
      const slice = await readers.slice(index);
      const offset = index * sliceSize;
      const length = Math.min(sliceSize, file.size - offset);
      if (slice.length !== length) throw new ReadError("the file changed while it was read");
      await take(new Uint8Array(slice.bytes, 0, length), offset + length);
      readers.handBack(index, slice.bytes);
    }
  } finally {
    readers.end();
  }
}
