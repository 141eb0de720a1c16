// The page's data, apart from its views: the files picked, the songs found in them (each with its
// source's path, its --json record and what its bytes are cut from), how many each file holds,
// and the order they are shown and played in (sorted by a column, filtered by the file's name).
// The table, the player and the zip read it; nothing here touches the page.

let picked = []; // { file, path } of every pick since the last Clear
let songs = []; // { file, path, record, id } in the order read
let counts = new Map(); // a source's path: how many songs it holds
let sorted = null; // { key, direction: 1 or -1 }, or null: the order read
let filter = ""; // lower case; "" shows every song
const clearedListeners = [];

// A file picked again (the same path, size and date) stands for the one picked before.
const sameFile = (a, b) =>
  a.path === b.path && a.file.size === b.file.size && a.file.lastModified === b.file.lastModified;

// Files picked: added to those picked before, one picked again taken in its place. Every pick.
export function pickFiles(entries) {
  picked = [...picked.filter((old) => !entries.some((entry) => sameFile(old, entry))), ...entries];
  return picked;
}

export function forgetPicks() {
  picked = [];
}

// The zip's name, after what was picked: one file's name less its extension, a folder's name
// (GAME.zip), else songs.zip.
export function zipName() {
  const folders = new Set(picked.map(({ file }) => (file.webkitRelativePath || "").split("/")[0]));
  if (folders.size === 1 && !folders.has("")) return `${[...folders][0]}.zip`;
  if (picked.length !== 1) return "songs.zip";
  const name = picked[0].path.slice(picked[0].path.lastIndexOf("/") + 1);
  return `${name.includes(".", 1) ? name.slice(0, name.lastIndexOf(".")) : name}.zip`;
}

// A song found in the source `path`: `file` is what its bytes are cut from (the picked File, an
// archive member's Blob, or the bytes kept of a compressed one).
export function addSong(file, path, record) {
  const song = { file, path, record, id: `${path}#${record.index}` };
  songs.push(song);
  counts.set(path, (counts.get(path) ?? 0) + 1);
  return song;
}

export const allSongs = () => songs;
export const songCount = () => songs.length;

// How many songs the source `path` holds: the tags' track total, the header row's count.
export const songsOfFile = (path) => counts.get(path) ?? 0;

// How the song is named where one song of many is meant: its source and number.
export const songLabel = (song) => `${song.path} #${String(song.record.index).padStart(3, "0")}`;

export const playable = (song) => song.record.midi_file !== null;

// A new reading: no songs, in the order read, the filter kept. `listener()` is called then (the
// player stops, the table empties).
export function clearSongs() {
  songs = [];
  counts = new Map();
  sorted = null;
  for (const listener of clearedListeners) listener();
}

export const whenCleared = (listener) => clearedListeners.push(listener);

const compareFiles = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0) || a.record.index - b.record.index;
const loopRank = (loops) => (!loops ? 0 : loops.endless ? 1e9 : loops.count);
// The table's columns that sort, by their headers' data-sort.
const kCompare = {
  file: compareFiles,
  index: (a, b) => a.record.index - b.record.index,
  position: (a, b) => a.record.position - b.record.position,
  length: (a, b) => a.record.length - b.record.length,
  duration: (a, b) => (a.record.duration ?? -1) - (b.record.duration ?? -1),
  notes: (a, b) => (a.record.notes ?? -1) - (b.record.notes ?? -1),
  channels: (a, b) => (a.record.channels ?? []).length - (b.record.channels ?? []).length,
  loops: (a, b) => loopRank(a.record.loops) - loopRank(b.record.loops),
};

// Sorted by the column `key`; by the same again, the other way.
export function sortBy(key) {
  if (!kCompare[key]) return;
  sorted = sorted?.key === key ? { key, direction: -sorted.direction } : { key, direction: 1 };
}

// { key, direction }, or null: the order read.
export const sortOrder = () => sorted;

export function filterBy(text) {
  filter = text.trim().toLowerCase();
}

// Whether the song is shown under the filter as it is.
export const shown = (song) => filter === "" || song.path.toLowerCase().includes(filter);

// The songs shown, in the table's order (the order read where none is sorted, a tie too).
export function songsInOrder() {
  const shownSongs = songs.filter(shown);
  if (!sorted) return shownSongs;
  const compare = kCompare[sorted.key];
  return shownSongs
    .map((song, at) => [song, at])
    .sort(([a, i], [b, j]) => sorted.direction * compare(a, b) || i - j)
    .map(([song]) => song);
}

// The playable song `by` places from `current` in the table's order (from either end where
// `current` is not among them), or undefined past the end.
export function songAfter(current, by) {
  const order = songsInOrder().filter(playable);
  const at = order.indexOf(current);
  return order[at < 0 ? (by > 0 ? 0 : order.length - 1) : at + by];
}
