// The table of songs (song_list.js's): a row for each song, cloned from one made once and
// filled in without a layout read, under a header row for each file; a row for each source that
// could not be read, with why. Its buttons (play, .xmi, .mid, .wav, and .vgm with the AdLib
// chosen) are heard by song_buttons.js.
import { formatDuration, formatLoops, baseName } from "./format.js";
import { rollWhenSeen } from "./roll.js";
import { shown, songsOfFile, whenCleared } from "./song_list.js";
import { $ } from "./ui.js";

const rowOfSong = new WeakMap();
const songOfRow = new WeakMap();
let groups = new Map(); // path: the header row of the file's songs

export const rowOf = (song) => rowOfSong.get(song);
export const songOf = (row) => songOfRow.get(row);

// Emptied with the song list.
whenCleared(() => {
  groups = new Map();
  $("#songs tbody").replaceChildren();
});

function newRow(cellCount) {
  const row = document.createElement("tr");
  row.setAttribute("role", "row");
  for (let column = 0; column < cellCount; ++column) {
    const cell = document.createElement(column === 0 ? "th" : "td");
    if (column === 0) cell.scope = "row";
    cell.setAttribute("role", column === 0 ? "rowheader" : "cell");
    row.append(cell);
  }
  return row;
}

// A path shortened in the middle where its cell is too narrow: the head gives way (style.css),
// the tail (the file's own name, or its last 12 characters) stays in sight.
function nameElement() {
  const name = document.createElement("span");
  name.className = "name";
  name.tabIndex = 0;
  for (const part of ["name-head", "name-tail"]) {
    const element = document.createElement("span");
    element.className = part;
    name.append(element);
  }
  return name;
}

function showName(name, path) {
  const base = baseName(path);
  const cut = path.length - (base.length <= 16 ? base.length : 12);
  name.title = path;
  name.dataset.full = path;
  name.firstChild.textContent = path.slice(0, cut);
  name.lastChild.textContent = path.slice(cut);
}

const rowTemplate = (() => {
  const row = newRow(8);
  row.firstChild.append(nameElement());
  // The Notes cell: the song's piano-roll (roll.js), then its count.
  const roll = document.createElement("canvas");
  roll.className = "roll";
  roll.setAttribute("data-roll", "");
  roll.setAttribute("aria-hidden", "true");
  row.children[5].append(roll, document.createElement("span"));
  const actions = document.createElement("td");
  actions.className = "actions";
  actions.setAttribute("role", "cell");
  for (const [label, attribute, value] of [["Play", "data-play", ""], [".xmi", "data-download", "xmi"], [".mid", "data-download", "mid"], [".wav", "data-download", "wav"], [".vgm", "data-download", "vgm"]]) {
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

// The header row of a file's songs: its name and how many. Put before the file's first row once
// the caller has placed that row (a microtask later), so that a row is all songRow() returns.
function countSong(path, row) {
  let header = groups.get(path);
  if (!header) {
    header = newRow(1);
    header.className = "group";
    header.dataset.group = path;
    header.firstChild.colSpan = 9;
    groups.set(path, header);
    queueMicrotask(() => row.parentNode && !header.parentNode && row.before(header));
  }
  const count = songsOfFile(path);
  header.firstChild.textContent = `${path}: ${count === 1 ? "1 song" : `${count} songs`}`;
}

export const groupRow = (path) => groups.get(path);

// The row of a song of the list (song_list.js's addSong()), which the caller places.
export function songRow(song) {
  const { path, record } = song;
  const row = rowTemplate.cloneNode(true);
  row.dataset.song = song.id;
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
  showName(cells[0].firstChild, path);
  for (let column = 1; column < texts.length; ++column) {
    (column === 5 ? cells[5].lastChild : cells[column]).textContent = texts[column];
  }
  rollWhenSeen(cells[5].firstChild, song);
  if (record.truncated) {
    const note = document.createElement("span");
    note.className = "note";
    note.textContent = " cut short";
    cells[0].append(note);
  }
  const name = baseName(record.file).replace(/\.xmi$/, "");
  const [playButton, xmi, mid, wav, vgm] = cells[8].children;
  playButton.setAttribute("aria-label", `Play ${name}`);
  xmi.setAttribute("aria-label", `Download .xmi of ${name}`);
  mid.setAttribute("aria-label", `Download .mid of ${name}`);
  wav.setAttribute("aria-label", `Download .wav of ${name}`);
  vgm.setAttribute("aria-label", `Download .vgm of ${name}`);
  if (record.midi_file === null) {
    for (const element of [playButton, mid, wav, vgm]) {
      element.disabled = true;
      element.title = "This song holds no playable XMIDI sequence";
    }
  }
  rowOfSong.set(song, row);
  songOfRow.set(row, song);
  countSong(path, row);
  row.hidden = !shown(song);
  return row;
}

// The row of a source that could not be read: where the user looks for its songs.
export function unreadableRow(path, reason) {
  const row = newRow(2);
  row.className = "unreadable";
  row.dataset.unreadable = path;
  row.children[0].append(nameElement());
  showName(row.children[0].firstChild, path);
  row.children[1].colSpan = 8;
  row.children[1].textContent = `can't be read: ${reason}`;
  return row;
}
