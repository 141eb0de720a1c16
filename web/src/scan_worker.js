// The worker that reads the sources and searches them (the core's scan), off the page's thread,
// one after another with the one instance of the core. It is sent every source of a reading at
// once with the options (so that a folder of small files costs no round trip each), walks each
// (archive_walk.js: an archive's members are sources of their own) and sends back, a batch at a
// time, what the page shows: each search's new songs (their --json records, and the Blob or the
// bytes they are cut from where that is not the picked file), how far it has read, the sources
// that can't be read and why, the messages, the files without songs (or with songs under the
// minimum alone), how many files each source was (an archive's members), then that it is done
// (the events of worker_messages.js).
import { core, Scan } from "./core.js";
import { pickedTarget, Walk } from "./archive_walk.js";
import { ReadError, readWhole } from "./read_file.js";
import { ScanEvent, ScanMessage } from "./worker_messages.js";

// Small files are read a few ahead of the search: Chromium takes milliseconds over each read of
// a Blob, however small, and several reads at once take hardly longer than one.
const kReadsAhead = 16;
const kBytesAhead = 64 << 20;

// The bytes of the sources of one slice, read ahead: `take(index)` gives the read of source
// `index` (a promise of its bytes) and starts those after it.
function readsAhead(sources, sliceSize) {
  const reads = new Map();
  let bytes = 0;
  let next = 0;
  const start = () => {
    for (; next < sources.length && reads.size < kReadsAhead; ++next) {
      const { size } = sources[next].file;
      if (size > sliceSize) continue;
      if (bytes + size > kBytesAhead && reads.size > 0) break;
      const read = readWhole(sources[next].file);
      read.catch(() => {}); // heard where it is taken
      reads.set(next, { read, size });
      bytes += size;
    }
  };
  return (index) => {
    next = Math.max(next, index);
    start();
    const found = reads.get(index);
    reads.delete(index);
    if (found) bytes -= found.size;
    return found?.read ?? null;
  };
}

// Events go out together at most this often: a message each was most of a small file's cost.
const kBatchMs = 40;
let batch = [];
let timer = 0;
let sentAt = 0;

function flush() {
  clearTimeout(timer);
  timer = 0;
  if (batch.length > 0) postMessage({ type: ScanMessage.batch, events: batch });
  batch = [];
  sentAt = performance.now();
}

function send(event) {
  batch.push(event);
  if (performance.now() - sentAt >= kBatchMs) flush();
  else if (!timer) timer = setTimeout(flush, kBatchMs);
}

// Reads the sources and sends what they hold; what fails outside a source (the core's loading,
// say) is sent as failed, so that the page never waits for a worker that has stopped.
onmessage = async ({ data }) => {
  if (data.type !== ScanMessage.read) return;
  try {
    await readSources(data);
  } catch (error) {
    batch.push({ type: ScanEvent.failed, reason: `${error.message || error}` });
    flush();
  }
};

async function readSources({ sources, minimum, all, formats, sliceSize, first }) {
  const m = await core();
  const readAhead = readsAhead(sources, sliceSize);
  for (const [at, source] of sources.entries()) {
    const index = first + at; // in the page's list
    let found = 0;
    let heldBack = 0; // songs under the minimum
    let searched = 0; // files searched: the source, or an archive's members
    // A search of one picked file or member; `feed(take)` hands it the bytes in order.
    const search = async (target, feed, keep, own) => {
      const scan = new Scan(m, { ...target, source: target.path, minimum, all, formats, keep });
      if (own && !scan.own(own)) {
        scan.close();
        return 0;
      }
      if (!own) ++searched; // a file's own bytes are of a file already counted
      let count = 0;
      // The blob its songs are cut from, where not the picked file: a member of a small archive
      // read whole is made one only once it has songs, as most members have none.
      let from = target.archive === null || keep ? undefined : target.blob;
      const songs = (records) => {
        if (records.length === 0) return;
        found += records.length;
        count += records.length;
        if (from?.toBlob) from = from.toBlob();
        send({ type: ScanEvent.songs, songs: records, index, path: target.path, blob: from });
      };
      const take = (bytes, end) => {
        songs(scan.push(bytes));
        send({ type: ScanEvent.progress, progress: end, index, path: target.path });
      };
      try {
        await feed(take);
      } finally {
        songs(scan.finish()); // the songs before a failure too, as the command line keeps them
        heldBack += scan.heldBack;
      }
      return count;
    };
    const walk = new Walk(search, (text) => send({ type: ScanEvent.warning, text }), sliceSize, m);
    try {
      await walk.blob(source.file, pickedTarget(source), 0, readAhead(at), true);
      if (found === 0) {
        send(heldBack > 0 ? { type: ScanEvent.heldBack, count: heldBack, path: source.path } : { type: ScanEvent.empty, path: source.path });
      }
    } catch (error) {
      const reason = `${error.message || error}`;
      const read = error instanceof ReadError;
      if (found === 0 || read) send({ type: ScanEvent.unreadable, path: source.path, reason, read });
      else send({ type: ScanEvent.warning, text: `${source.path}: ${reason}; its songs may be damaged` });
    }
    send({ type: ScanEvent.finished, index, searched });
  }
  send({ type: ScanEvent.done });
  flush();
}
