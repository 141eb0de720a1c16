// The worker that reads the sources and searches them (the core's scan), off the page's thread,
// one after another with the one instance of the core. It is sent every source of a reading at
// once with the options (so that a folder of small files costs no round trip each), walks each
// (archive_walk.js: an archive's members are sources of their own) and sends back, a batch at a
// time, what the page shows: each search's new songs (their --json records, and the Blob or the
// bytes they are cut from where that is not the picked file), how far it has read, the sources
// that can't be read and why, the messages, the files without songs, then { done }.
import { core, Scan } from "./core.js";
import { pickedTarget, Walk } from "./archive_walk.js";
import { ReadError } from "./read_file.js";

// Events go out together at most this often: a message each was most of a small file's cost.
const kBatchMs = 40;
let batch = [];
let timer = 0;
let sentAt = 0;

function flush() {
  clearTimeout(timer);
  timer = 0;
  if (batch.length > 0) postMessage({ events: batch });
  batch = [];
  sentAt = performance.now();
}

function send(event) {
  batch.push(event);
  if (performance.now() - sentAt >= kBatchMs) flush();
  else if (!timer) timer = setTimeout(flush, kBatchMs);
}

onmessage = async (event) => {
  const { sources, minimum, all, sliceSize, first } = event.data;
  const m = await core();
  for (const [at, source] of sources.entries()) {
    const index = first + at; // in the page's list
    let found = 0;
    // A search of one picked file or member; `feed(take)` hands it the bytes in order.
    const search = async (target, feed, keep) => {
      const scan = new Scan(m, { ...target, source: target.path, minimum, all, keep });
      const songs = (records, blob) => {
        if (records.length === 0) return;
        found += records.length;
        send({ songs: records, index, path: target.path, blob });
      };
      // The blob its songs are cut from, where not the picked file.
      let from;
      const take = (bytes, end) => {
        songs(scan.push(bytes), from);
        send({ progress: end, index, path: target.path });
      };
      from = target.archive === null || keep ? undefined : target.blob;
      try {
        await feed(take);
      } finally {
        songs(scan.finish(), from); // the songs before a failure too, as the command line keeps them
      }
    };
    const walk = new Walk(search, send, sliceSize);
    try {
      await walk.blob(source.file, pickedTarget(source), 0);
      if (found === 0) send({ empty: source.path });
    } catch (error) {
      const reason = `${error.message || error}`;
      if (found === 0 || error instanceof ReadError) send({ unreadable: source.path, reason, read: error instanceof ReadError });
      else send({ message: `${source.path}: ${reason}; its songs may be damaged` });
    }
    send({ finished: index });
  }
  send({ done: true });
  flush();
};
