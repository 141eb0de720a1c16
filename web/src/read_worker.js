// One of the workers that read a File for the scan (read_file.js): slices `first`, `first +
// step`, ... each handed over as it comes, a few read ahead, the next one read as each is
// taken. Chromium copies a Blob's bytes into the reading thread slowly, so several threads
// read; each reads into buffers of its own that the scan hands back, since a fresh buffer for
// every slice costs the page more than the copy itself (its memory is mapped anew each time).
import { ReaderMessage } from "./worker_messages.js";

let job = null;
const spare = []; // buffers handed back, to be read into again

// The bytes of `blob` read into `buffer` (a new one where it moves); how many there were.
async function readInto(blob, buffer) {
  let reader;
  try {
    reader = blob.stream().getReader({ mode: "byob" });
  } catch {
    // A browser without byte streams' own-buffer reads: a new buffer each time.
    const bytes = await blob.arrayBuffer();
    return { buffer: bytes, length: bytes.byteLength };
  }
  let length = 0;
  while (length < buffer.byteLength) {
    const { value, done } = await reader.read(new Uint8Array(buffer, length));
    // The buffer moves with every read, the last one too (an empty view where it is done).
    if (value) buffer = value.buffer;
    if (done) break;
    length += value.byteLength;
  }
  reader.releaseLock();
  return { buffer, length };
}

function readNext() {
  const { file, sliceSize, step } = job;
  const index = job.next;
  const offset = index * sliceSize;
  if (offset >= file.size) return;
  job.next += step;
  const end = Math.min(file.size, offset + sliceSize);
  const reused = spare.pop();
  const buffer = reused?.byteLength >= end - offset ? reused : new ArrayBuffer(end - offset);
  readInto(file.slice(offset, end), buffer).then(
    ({ buffer, length }) => postMessage({ type: ReaderMessage.slice, index, bytes: buffer, length }, [buffer]),
    (error) => postMessage({ type: ReaderMessage.failed, index, reason: `${error.name || "Error"}: ${error.message}` }),
  );
}

onmessage = ({ data }) => {
  if (data.type === ReaderMessage.back) {
    spare.push(data.bytes);
    readNext();
  } else if (data.type === ReaderMessage.read) {
    job = { ...data, next: data.first };
    for (let i = 0; i < job.ahead; ++i) readNext();
  }
};
