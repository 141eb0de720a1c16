// Reading the sources: one scan worker (scan_worker.js), and so one instance of the core, for
// every source of a reading, handed them one at a time; each slice's songs added to the table as
// they come. A fresh worker for each source cost a WebAssembly instance each, faster than the
// browser gave their memory back: thousands of small files ran the page out of memory.
import { kSliceSize } from "./read_file.js";
import { formatBytes, plural } from "./format.js";
import { clearTable, songRow, tableSongs, unreadableRow } from "./table.js";
import { $, message, setState, showProgress } from "./ui.js";

const sliceSize = Number(new URLSearchParams(location.search).get("slice")) || kSliceSize;

let run = 0; // the reading under way; a newer one ends it
let worker = null; // the scan worker, kept from source to source
let pending = null; // the source it is reading: { resolve }

// Ends the scan worker and the source it was reading.
function endWorker() {
  worker?.terminate();
  worker = null;
  pending?.resolve();
  pending = null;
}

function scanWorker() {
  if (!worker) {
    worker = new Worker(new URL("./scan_worker.js", import.meta.url), { type: "module" });
    worker.onmessage = ({ data }) => pending?.take(data);
    worker.onerror = (event) => {
      event.preventDefault();
      const failed = pending;
      endWorker(); // the next source gets a new one
      failed?.take({ error: event.message || "the reader failed" });
    };
  }
  return worker;
}

// Reads one source; resolves once it is read, failed, or a newer reading ended it.
function readSource(source, options, current) {
  const { file, path } = source;
  return new Promise((resolve) => {
    let found = 0;
    const end = () => {
      pending = null;
      resolve();
    };
    pending = {
      resolve,
      take: (data) => {
        if (current !== run) return end();
        if (data.error !== undefined) {
          if (data.unreadable) $("#songs tbody").append(unreadableRow(path, data.error));
          message(`${path}: can't be ${data.unreadable ? "read" : "searched"} (${data.error}).` +
            (data.unreadable ? " Is it still there, and readable?" : ""));
          return end();
        }
        if (data.records.length > 0) {
          const rows = document.createDocumentFragment();
          for (const record of data.records) rows.append(songRow(file, path, record));
          $("#songs tbody").append(rows);
          found += data.records.length;
        }
        showProgress(data.end, file.size, `Reading ${path}: ${formatBytes(data.end)} of ${formatBytes(file.size)}`);
        if (!data.done) return;
        if (found === 0) message(`${path}: no songs`, "info");
        end();
      },
    };
    scanWorker().postMessage({ file, source: path, folder: source.folder, ...options, sliceSize });
  });
}

// Reads every source again with the options as they are now.
export async function readAll(sources) {
  const current = ++run;
  endWorker(); // a reading under way ends here
  clearTable();
  $("#messages").replaceChildren();
  $("[data-download=zip]").disabled = true;
  if (sources.length === 0) {
    setState("idle");
    showProgress(0, 1, "No files yet.");
    return;
  }
  setState("working");
  const options = { minimum: Number($("#minimum").value) | 0, all: $("#all").checked };
  for (const source of sources) {
    if (current !== run) return;
    await readSource(source, options, current);
  }
  if (current !== run) return;
  const songCount = tableSongs().length;
  showProgress(1, 1, `${plural(songCount, "song", "songs")} in ${plural(sources.length, "file", "files")}.`);
  $("[data-download=zip]").disabled = songCount === 0;
  setState("done");
}

// Cancel: the reading under way ends where it is, what it found so far kept in the table.
export function cancelReading() {
  if (document.documentElement.dataset.state !== "working") return;
  ++run;
  endWorker();
  const songCount = tableSongs().length;
  showProgress(0, 1, `Cancelled: ${plural(songCount, "song", "songs")} found before.`);
  $("[data-download=zip]").disabled = songCount === 0;
  setState("done");
}
