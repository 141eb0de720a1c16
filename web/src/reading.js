// Reading the sources: one scan worker (scan_worker.js), and so one instance of the core, handed
// every source of a reading at once; its batches of songs added to the song list and the table as
// they come, a batch's rows in one go. A fresh worker for each source cost a WebAssembly instance
// each, faster than the browser gave their memory back, and a message and a layout each:
// thousands of small files ran the page out of memory, and hundreds took a minute.
//
// A reading's steps: the page emptied and the options read (readAll), the sources handed to the
// worker (readFrom), each batch it sends taken event by event (takeBatch), a worker that stopped
// started again past the source it was reading, and the reading summed up (sayRead).
import { kSliceSize } from "./read_file.js";
import { formatBytes, plural } from "./format.js";
import { kAllFormats, kXmiOnly } from "./core.js";
import { KeptSong } from "./kept_song.js";
import { addSong, clearSongs, songCount } from "./song_list.js";
import { songRow, unreadableRow } from "./table.js";
import { $, message, setState, showProgress } from "./ui.js";
import { ScanEvent, ScanMessage } from "./worker_messages.js";

const sliceSize = Number(new URLSearchParams(location.search).get("slice")) || kSliceSize;

let run = 0; // the reading under way; a newer one ends it
let worker = null; // the scan worker, kept from reading to reading
let pending = null; // what hears its batches: { resolve, failed, take }

// Ends the scan worker and the reading it was doing.
function endWorker() {
  worker?.terminate();
  worker = null;
  pending?.resolve();
  pending = null;
}

// The worker has stopped: the source it was reading is named, and those after it get a new one.
function workerStopped(reason) {
  const failed = pending;
  pending = null;
  worker?.terminate();
  worker = null;
  failed?.failed(reason);
}

function scanWorker() {
  if (!worker) {
    worker = new Worker(new URL("./scan_worker.js", import.meta.url), { type: "module" });
    worker.onmessage = ({ data }) => data.type === ScanMessage.batch && pending?.take(data.events);
    worker.onerror = (event) => {
      event.preventDefault();
      workerStopped(event.message || "the reader failed");
    };
  }
  return worker;
}

// The one line that sums up the files without songs, its list opened on a click.
function emptyFiles() {
  const item = document.createElement("li");
  item.className = "info";
  item.dataset.empty = "";
  const details = document.createElement("details");
  const summary = document.createElement("summary");
  const list = document.createElement("ul");
  details.append(summary, list);
  item.append(details);
  let count = 0;
  return {
    searched: 0, // the files read: the sources, an archive's members each
    add(paths) {
      if (paths.length === 0) return;
      if (count === 0) $("#messages").append(item);
      count += paths.length;
      summary.textContent = `${plural(count, "file", "files")} without songs`;
      const items = document.createDocumentFragment();
      for (const path of paths) {
        const entry = document.createElement("li");
        entry.textContent = path;
        items.append(entry);
      }
      list.append(items);
    },
  };
}

// A song the worker found, in the song list and its row made; the bytes it is cut from are the
// picked file's, a member's Blob, or the FORM data kept of a compressed member.
function foundRow(event, record, sources) {
  let file = event.blob ?? sources[event.index].file;
  if (record.kept) {
    file = new KeptSong(record, record.kept);
    delete record.kept;
  }
  const row = songRow(addSong(file, event.path, record));
  // The member's place as --json gives it, for the tests.
  if (record.archive !== null) Object.assign(row.dataset, { archive: record.archive, member: record.member });
  return row;
}

// What each event of a batch does: `batch` gathers its rows and files without songs, put on the
// page in one go, and its last progress; `reading` is the reading's (readFrom's).
const kTake = {
  [ScanEvent.songs]: (event, batch, reading) => {
    for (const record of event.songs) batch.rows.append(foundRow(event, record, reading.sources));
  },
  [ScanEvent.progress]: (event, batch) => {
    batch.progress = event;
  },
  [ScanEvent.unreadable]: (event, batch) => {
    batch.rows.append(unreadableRow(event.path, event.reason));
    message(`${event.path}: can't be read (${event.reason}).` + (event.read ? " Is it still there, and readable?" : ""));
  },
  [ScanEvent.warning]: (event) => message(event.text),
  [ScanEvent.empty]: (event, batch) => batch.empty.push(event.path),
  [ScanEvent.heldBack]: (event) => message(`${event.path}: no song found, ${event.count} under the minimum`, "info"),
  [ScanEvent.finished]: (event, batch, reading) => {
    reading.at = event.index + 1;
    reading.empties.searched += event.searched;
  },
  [ScanEvent.done]: (event, batch) => {
    batch.done = true;
  },
};

// How far the reading has got: the file it is at of several, or the bytes of the one.
function showReadProgress(progress, sources) {
  const source = sources[progress.index];
  const of = sources.length > 1 ? ` (file ${progress.index + 1} of ${sources.length})` : "";
  if (sources.length > 1) showProgress(progress.index, sources.length, `Reading ${progress.path}${of}`);
  else if (progress.path === source.path) {
    showProgress(progress.progress, source.file.size, `Reading ${progress.path}: ${formatBytes(progress.progress)} of ${formatBytes(source.file.size)}`);
  } else showProgress(0, 1, `Reading ${progress.path}: ${formatBytes(progress.progress)}`);
}

// A batch of the worker's events taken in order; what it does once they are: `stopped` (the
// reason the worker failed, where it did), `done`.
function takeBatch(events, reading) {
  const batch = { rows: document.createDocumentFragment(), empty: [], progress: null, done: false, stopped: undefined };
  for (const event of events) {
    if (event.type === ScanEvent.failed) {
      batch.stopped = event.reason;
      break;
    }
    kTake[event.type]?.(event, batch, reading);
  }
  $("#songs tbody").append(batch.rows);
  reading.empties.add(batch.empty);
  if (batch.stopped === undefined && batch.progress) showReadProgress(batch.progress, reading.sources);
  return batch;
}

// Reads sources[first...]; resolves once they are read, the worker failed, or a newer reading
// ended it, with the index of the source it was reading where it failed.
function readFrom(sources, first, options, current, empties) {
  return new Promise((resolve) => {
    const reading = { sources, empties, at: first }; // `at`: the source the last batch was about
    const end = (failedAt) => {
      pending = null;
      resolve(failedAt);
    };
    pending = {
      resolve: () => end(),
      failed: (reason) => {
        if (reading.at >= sources.length) return end(); // past the last: nothing was lost
        const { path } = sources[reading.at];
        $("#songs tbody").append(unreadableRow(path, reason));
        message(`${path}: can't be searched (${reason}).`);
        resolve(reading.at);
      },
      take: (events) => {
        if (current !== run) return end();
        const batch = takeBatch(events, reading);
        if (batch.stopped !== undefined) return workerStopped(batch.stopped);
        if (batch.done) end();
      },
    };
    scanWorker().postMessage({ type: ScanMessage.read, sources: sources.slice(first), ...options, sliceSize, first });
  });
}

// The reading's end: the songs found in the files read, as the command line counts its sources
// (an archive's members each).
function sayRead(sources, empties) {
  const songs = songCount();
  const files = Math.max(empties.searched, sources.length);
  showProgress(1, 1, `${plural(songs, "song", "songs")} in ${plural(files, "file", "files")}.`);
  $("[data-download=zip]").disabled = songs === 0;
  setState("done");
}

// Reads every source again with the options as they are now.
export async function readAll(sources) {
  const current = ++run;
  endWorker(); // a reading under way ends here
  clearSongs();
  $("#messages").replaceChildren();
  $("[data-download=zip]").disabled = true;
  if (sources.length === 0) {
    setState("idle");
    showProgress(0, 1, "No files yet.");
    return;
  }
  setState("working");
  const options = {
    minimum: Number($("#minimum").value) | 0,
    all: $("#all").checked,
    formats: $("#formats")?.checked ? kAllFormats : kXmiOnly,
  };
  const empties = emptyFiles();
  // A worker that fails (out of memory, say) is started again past the source it was reading.
  for (let first = 0; first !== undefined && first < sources.length && current === run;) {
    const failedAt = await readFrom(sources, first, options, current, empties);
    first = failedAt === undefined ? undefined : failedAt + 1;
  }
  if (current === run) sayRead(sources, empties);
}

// Cancel: the reading under way ends where it is, what it found so far kept in the table.
export function cancelReading() {
  if (document.documentElement.dataset.state !== "working") return;
  ++run;
  endWorker();
  const songs = songCount();
  showProgress(0, 1, `Cancelled: ${plural(songs, "song", "songs")} found before.`);
  $("[data-download=zip]").disabled = songs === 0;
  setState("done");
}
