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

// A search of one picked file or member of source `index`; `feed(take)` hands it the bytes in
// order, `keep` says its songs' bytes are kept (no slice to cut them from), `own` which of a
// file's own bytes to pass over. Its songs are sent as they are found; `tally` counts the
// source's songs, those under the minimum and the files searched. The count of its songs.
async function search(m, options, index, tally, { target, feed, keep, own }) {
  const scan = new Scan(m, { ...target, source: target.path, ...options, keep });
  if (own && !scan.own(own)) {
    scan.close();
    return 0;
  }
  if (!own) ++tally.searched; // a file's own bytes are of a file already counted
  let count = 0;
  // The blob its songs are cut from, where not the picked file: a member of a small archive
  // read whole is made one only once it has songs, as most members have none.
  let from = target.archive === null || keep ? undefined : target.blob;
  const songs = (records) => {
    if (records.length === 0) return;
    tally.found += records.length;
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
    tally.heldBack += scan.heldBack;
  }
  return count;
}

// Source `index` of the page's list walked (an archive's members each searched), then what it
// came to: no songs, songs all under the minimum, or why it can't be read; how many files it was.
async function readSource(m, options, source, index, readAhead) {
  const tally = { found: 0, heldBack: 0, searched: 0 };
  const searchOne = (target, feed, keep, own) => search(m, options, index, tally, { target, feed, keep, own });
  const walk = new Walk(searchOne, (text) => send({ type: ScanEvent.warning, text }), options.sliceSize, m);
  try {
    await walk.blob(source.file, pickedTarget(source), 0, readAhead, true);
    if (tally.found === 0) {
      send(tally.heldBack > 0 ? { type: ScanEvent.heldBack, count: tally.heldBack, path: source.path } : { type: ScanEvent.empty, path: source.path });
    }
  } catch (error) {
    const reason = `${error.message || error}`;
    const read = error instanceof ReadError;
    if (tally.found === 0 || read) send({ type: ScanEvent.unreadable, path: source.path, reason, read });
    else send({ type: ScanEvent.warning, text: `${source.path}: ${reason}; its songs may be damaged` });
  }
  send({ type: ScanEvent.finished, index, searched: tally.searched });
}

async function readSources({ sources, minimum, all, formats, sliceSize, first }) {
  const m = await core();
  const readAhead = readsAhead(sources, sliceSize);
  for (const [at, source] of sources.entries()) {
    await readSource(m, { minimum, all, formats, sliceSize }, source, first + at, readAhead(at));
  }
  send({ type: ScanEvent.done });
  flush();
}
