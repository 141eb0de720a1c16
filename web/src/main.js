// The page: files picked or dropped, each read in slices through the core, a table of their
// songs, and each song's downloads and playback. Nothing leaves the machine: the page fetches
// only its own files.
//
// Hooks the end-to-end tests rely on, kept stable: document.documentElement.dataset.state is
// idle, working, then done; each song is an element [data-song] with data-source,
// data-position, data-length, data-duration (seconds), holding [data-download=xmi|mid|wav] and
// [data-play]; the page's [data-download=zip]. "?slice=N" reads files N bytes at a time.
import { core, xmiFrame, midiOf } from "./core.js";
import { kSliceSize } from "./read_file.js";
import { makeZip } from "./zip.js";
import { play, stop, renderWav, useSoundBank } from "./audio.js";

const $ = (selector) => document.querySelector(selector);
const sliceSize = Number(new URLSearchParams(location.search).get("slice")) || kSliceSize;

let sources = []; // { file, path } in the order read
let songs = []; // { file, record, row }
let playing = null; // the song whose play button shows "Stop"
let run = 0; // the reading under way; a newer one ends it

function setState(state) {
  document.documentElement.dataset.state = state;
}

function formatBytes(count) {
  const units = ["bytes", "KiB", "MiB", "GiB", "TiB"];
  let value = count;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    ++unit;
  }
  return unit === 0 ? `${count} bytes` : `${value.toFixed(1)} ${units[unit]}`;
}

function formatDuration(seconds) {
  const whole = Math.round(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

function formatLoops(loops) {
  if (!loops) return "";
  if (loops.endless) return "endless";
  return loops.count === 0 ? "" : String(loops.count);
}

function message(text, kind = "error") {
  const item = document.createElement("li");
  item.className = kind;
  item.textContent = text;
  $("#messages").append(item);
}

// Hands a Blob to the user as a download of that name.
function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The file name a song file gets in a download: the last part of its path in the zip.
const baseName = (path) => path.slice(path.lastIndexOf("/") + 1);

// The song's FORM data as far as the file holds it.
async function formData(song) {
  const start = song.record.form_offset + 8;
  const end = Math.min(song.file.size, start + song.record.form_length);
  return new Uint8Array(await song.file.slice(start, end).arrayBuffer());
}

// The song's .xmi file: the header, its FORM data, and the pad byte of a whole song of odd length.
async function xmiBlob(song, bytes) {
  const m = await core();
  const frame = xmiFrame(m, song.record.form_length);
  const start = song.record.form_offset + 8;
  const data = bytes ?? song.file.slice(start, Math.min(song.file.size, start + song.record.form_length));
  const pad = frame.pad && !song.record.truncated ? [new Uint8Array(1)] : [];
  return new Blob([frame.header, data, ...pad], { type: "audio/x-xmidi" });
}

async function midiBytes(song) {
  const m = await core();
  return midiOf(m, await formData(song));
}

// Runs `work` with the button busy, a message where it fails; whether it succeeded.
async function busy(element, label, work) {
  const old = element.textContent;
  element.disabled = true;
  element.textContent = label;
  try {
    await work();
    return true;
  } catch (error) {
    message(`${error.message || error}`);
    return false;
  } finally {
    element.disabled = false;
    element.textContent = old;
  }
}

function stopPlaying() {
  stop();
  if (playing) {
    playing.textContent = "Play";
    playing.setAttribute("aria-pressed", "false");
  }
  playing = null;
}

// One row of the table, cloned for each song: a row is filled in without a layout read, and the
// table's one click listener (songClicked) serves every button.
const rowTemplate = (() => {
  const row = document.createElement("tr");
  row.setAttribute("role", "row");
  for (let column = 0; column < 8; ++column) {
    const cell = document.createElement(column === 0 ? "th" : "td");
    if (column === 0) cell.scope = "row";
    cell.setAttribute("role", column === 0 ? "rowheader" : "cell");
    row.append(cell);
  }
  const actions = document.createElement("td");
  actions.className = "actions";
  actions.setAttribute("role", "cell");
  for (const [label, attribute, value] of [["Play", "data-play", ""], [".xmi", "data-download", "xmi"], [".mid", "data-download", "mid"], [".wav", "data-download", "wav"]]) {
    const element = document.createElement("button");
    element.type = "button";
    element.textContent = label;
    element.setAttribute(attribute, value);
    actions.append(element);
  }
  actions.firstChild.setAttribute("aria-pressed", "false");
  row.append(actions);
  return row;
})();
const songOfRow = new WeakMap();

function songRow(file, path, record) {
  const song = { file, record, row: rowTemplate.cloneNode(true) };
  const row = song.row;
  row.dataset.song = `${path}#${record.index}`;
  row.dataset.source = path;
  row.dataset.position = String(record.position);
  row.dataset.length = String(record.length);
  row.dataset.duration = record.duration === null ? "" : String(record.duration);
  const texts = [
    path,
    String(record.index).padStart(3, "0"),
    String(record.position),
    String(record.length),
    record.duration === null ? "?" : formatDuration(record.duration),
    record.notes ?? "?",
    (record.channels ?? []).join(", "),
    formatLoops(record.loops),
  ];
  const cells = row.children;
  for (let column = 0; column < texts.length; ++column) cells[column].textContent = texts[column];
  if (record.truncated) {
    const note = document.createElement("span");
    note.className = "note";
    note.textContent = " cut short";
    cells[0].append(note);
  }
  const name = baseName(record.file).replace(/\.xmi$/, "");
  const [playButton, xmi, mid, wav] = cells[8].children;
  playButton.setAttribute("aria-label", `Play ${name}`);
  xmi.setAttribute("aria-label", `Download .xmi of ${name}`);
  mid.setAttribute("aria-label", `Download .mid of ${name}`);
  wav.setAttribute("aria-label", `Download .wav of ${name}`);
  if (record.midi_file === null) {
    for (const element of [playButton, mid, wav]) {
      element.disabled = true;
      element.title = "This song holds no playable XMIDI sequence";
    }
  }
  songOfRow.set(row, song);
  songs.push(song);
  return row;
}

// What a click on one of a row's buttons does.
function songClicked(event) {
  const element = event.target.closest("button");
  const song = element && songOfRow.get(element.closest("[data-song]"));
  if (!song || element.disabled) return;
  const { record } = song;
  if (element.hasAttribute("data-play")) {
    if (playing === element) return stopPlaying();
    stopPlaying();
    busy(element, "Loading…", async () => {
      const midi = await midiBytes(song);
      await play(midi, stopPlaying);
    }).then((started) => {
      if (!started) return;
      playing = element;
      element.textContent = "Stop";
      element.setAttribute("aria-pressed", "true");
    });
    return;
  }
  const what = element.dataset.download;
  if (what === "xmi") {
    busy(element, "…", async () => download(await xmiBlob(song), baseName(record.file)));
  } else if (what === "mid") {
    busy(element, "…", async () =>
      download(new Blob([await midiBytes(song)], { type: "audio/midi" }), baseName(record.midi_file)),
    );
  } else if (what === "wav") {
    busy(element, "Rendering…", async () => {
      const wavName = baseName(record.midi_file).replace(/\.mid$/, ".wav");
      download(await renderWav(await midiBytes(song), record.duration), wavName);
    });
  }
}

function showProgress(done, total, text) {
  const bar = $("#progress");
  bar.max = Math.max(total, 1);
  bar.value = done;
  $("#status").textContent = text;
}

let scanning = null; // the worker reading a source

// Reads one source in a worker (scan_worker.js), each slice's songs added to the table as they
// come, in one go; resolves once it is read, failed, or a newer reading ended it.
function readSource(source, options, current) {
  const { file, path } = source;
  return new Promise((resolve) => {
    const worker = new Worker(new URL("./scan_worker.js", import.meta.url), { type: "module" });
    scanning = { worker, resolve };
    let found = 0;
    const end = (why) => {
      worker.terminate();
      if (scanning?.worker === worker) scanning = null;
      if (why) message(`${path}: can't be read (${why}). Is it still there, and readable?`);
      else if (found === 0 && current === run) message(`${path}: no songs`, "info");
      resolve();
    };
    worker.onmessage = ({ data }) => {
      if (current !== run) return end();
      if (data.error !== undefined) return end(data.error);
      if (data.records.length > 0) {
        const rows = document.createDocumentFragment();
        for (const record of data.records) rows.append(songRow(file, path, record));
        $("#songs tbody").append(rows);
        found += data.records.length;
      }
      showProgress(data.end, file.size, `Reading ${path}: ${formatBytes(data.end)} of ${formatBytes(file.size)}`);
      if (data.done) end();
    };
    worker.onerror = (event) => {
      event.preventDefault();
      end(event.message || "the reader failed");
    };
    worker.postMessage({ file, source: path, folder: source.folder, ...options, sliceSize });
  });
}

// Reads every source again with the options as they are now.
async function readAll() {
  const current = ++run;
  // A reading under way ends here, its worker with it.
  if (scanning) {
    scanning.worker.terminate();
    scanning.resolve();
    scanning = null;
  }
  stopPlaying();
  songs = [];
  $("#songs tbody").replaceChildren();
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
  const fileCount = sources.length === 1 ? "1 file" : `${sources.length} files`;
  const songCount = songs.length === 1 ? "1 song" : `${songs.length} songs`;
  showProgress(1, 1, `${songCount} in ${fileCount}.`);
  $("[data-download=zip]").disabled = songs.length === 0;
  setState("done");
}

// The sources' paths as the command line's -r names them (below the folder given), each with
// a folder of its own in the zip.
function setSources(entries) {
  const taken = new Set();
  sources = entries
    .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0))
    .map(({ file, path }) => {
      let folder = path;
      for (let n = 2; taken.has(folder); ++n) folder = `${path} (${n})`;
      taken.add(folder);
      return { file, path, folder };
    });
  readAll();
}

const belowFolder = (path) => (path.includes("/") ? path.slice(path.indexOf("/") + 1) : path);

function pickFiles(fileList) {
  setSources([...fileList].map((file) => ({ file, path: belowFolder(file.webkitRelativePath || file.name) })));
}

// The files of a dropped item: a file, or every file below a folder.
async function entriesOf(entry, prefix) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    return [{ file, path: prefix + entry.name }];
  }
  const reader = entry.createReader();
  const children = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    children.push(...batch);
  }
  const found = [];
  for (const child of children) found.push(...(await entriesOf(child, `${prefix}${entry.name}/`)));
  return found;
}

async function drop(event) {
  event.preventDefault();
  $("#drop").classList.remove("over");
  const items = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
  if (items.length === 0) return pickFiles(event.dataTransfer.files);
  const found = [];
  for (const entry of items) {
    try {
      // A dropped folder's files are named below it, as -r names them.
      const files = await entriesOf(entry, "");
      found.push(...(entry.isFile ? files : files.map((f) => ({ ...f, path: belowFolder(f.path) }))));
    } catch (error) {
      message(`${entry.name}: can't be read (${error.message || error})`);
    }
  }
  setSources(found);
}

async function downloadZip(element) {
  await busy(element, "Packing…", async () => {
    const m = await core();
    const entries = [];
    for (const song of songs) {
      const bytes = await formData(song);
      const xmi = new Uint8Array(await (await xmiBlob(song, bytes)).arrayBuffer());
      entries.push({ name: song.record.file, bytes: xmi });
      if (song.record.midi_file !== null) {
        const midi = midiOf(m, bytes);
        if (midi) entries.push({ name: song.record.midi_file, bytes: midi });
      }
    }
    download(makeZip(entries), "songs.zip");
  });
}

function start() {
  $("#files").addEventListener("change", (event) => pickFiles(event.target.files));
  $("#folder").addEventListener("change", (event) => pickFiles(event.target.files));
  $("#minimum").addEventListener("change", readAll);
  $("#all").addEventListener("change", readAll);
  $("#soundfont").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    try {
      await useSoundBank(file);
      $("#soundfont-name").textContent = file.name;
    } catch (error) {
      message(`${file.name}: can't be used as a SoundFont (${error.message || error})`);
    }
  });
  $("#songs tbody").addEventListener("click", songClicked);
  $("[data-download=zip]").addEventListener("click", (event) => downloadZip(event.currentTarget));
  const zone = $("#drop");
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("over");
  });
  zone.addEventListener("dragleave", () => zone.classList.remove("over"));
  zone.addEventListener("drop", drop);
  // A file dropped anywhere else is not opened in place of the page.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.target.closest?.("#drop") || drop(event));
  setState("idle");
  core().catch((error) => message(`The page's core could not be loaded: ${error.message || error}`));
}

start();
