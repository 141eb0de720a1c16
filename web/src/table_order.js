// The table's order and what it shows: sorted by a column (its header pressed, again for the
// other way), filtered by the box above it (the file's name); the player follows that order.
import { groupRow, tableSongs } from "./table.js";
import { $ } from "./ui.js";

let sorted = null; // { key, direction: 1 or -1 }, or null: the order read
let filter = "";

const byFile = (a, b) => (a.row.dataset.source < b.row.dataset.source ? -1 : a.row.dataset.source > b.row.dataset.source ? 1 : 0) ||
  a.record.index - b.record.index;
const keys = {
  file: byFile,
  index: (a, b) => a.record.index - b.record.index,
  position: (a, b) => a.record.position - b.record.position,
  length: (a, b) => a.record.length - b.record.length,
  duration: (a, b) => (a.record.duration ?? -1) - (b.record.duration ?? -1),
  notes: (a, b) => (a.record.notes ?? -1) - (b.record.notes ?? -1),
  channels: (a, b) => (a.record.channels ?? []).length - (b.record.channels ?? []).length,
  loops: (a, b) => loopRank(a.record.loops) - loopRank(b.record.loops),
};
const loopRank = (loops) => (!loops ? 0 : loops.endless ? 1e9 : loops.count);

// Whether the song's row is shown under the filter as it is.
export const shown = (song) => filter === "" || song.row.dataset.source.toLowerCase().includes(filter);

// The songs shown, in the table's order.
export function songsInOrder() {
  const songs = tableSongs().filter(shown);
  if (!sorted) return songs;
  const compare = keys[sorted.key];
  return songs.map((song, at) => [song, at]).sort(([a, i], [b, j]) => sorted.direction * compare(a, b) || i - j).map(([song]) => song);
}

// Each file's header row stays above its songs where they are kept together (in the order read,
// or sorted by file), is left out where another column splits them, and where none is shown.
function apply() {
  const rows = document.createDocumentFragment();
  const grouped = !sorted || sorted.key === "file";
  const shownIn = new Set();
  for (const song of tableSongs()) {
    song.row.hidden = !shown(song);
    if (!song.row.hidden) shownIn.add(song.row.dataset.source);
  }
  if (sorted) {
    let last = null;
    for (const song of songsInOrder()) {
      const path = song.row.dataset.source;
      if (path !== last && groupRow(path)) rows.append(groupRow(path));
      last = path;
      rows.append(song.row);
    }
    $("#songs tbody").append(rows);
  }
  for (const group of document.querySelectorAll("#songs [data-group]")) {
    group.hidden = !grouped || !shownIn.has(group.dataset.group);
  }
  for (const header of document.querySelectorAll("#songs thead [data-sort]")) {
    const th = header.closest("th");
    if (sorted?.key === header.dataset.sort) th.setAttribute("aria-sort", sorted.direction > 0 ? "ascending" : "descending");
    else th.removeAttribute("aria-sort");
  }
}

// A new reading starts in the order read, the filter kept.
export function resetOrder() {
  sorted = null;
  apply();
}

export function startTableOrder() {
  $("#songs thead").addEventListener("click", (event) => {
    const header = event.target.closest("[data-sort]");
    if (!header) return;
    const key = header.dataset.sort;
    sorted = sorted?.key === key ? { key, direction: -sorted.direction } : { key, direction: 1 };
    apply();
  });
  $("#filter").addEventListener("input", (event) => {
    filter = event.target.value.trim().toLowerCase();
    apply();
  });
}
