// The table's order shown: a column's header pressed sorts the song list (again for the other
// way), the box above it filters it by the file's name (song_list.js keeps both, and the player
// follows them); the rows are put in that order and the others hidden.
import { allSongs, filterBy, shown, songsInOrder, sortBy, sortOrder, whenCleared } from "./song_list.js";
import { groupRow, rowOf } from "./table.js";
import { $ } from "./ui.js";

// Each file's header row stays above its songs where they are kept together (in the order read,
// or sorted by file), is left out where another column splits them, and where none is shown.
function showOrder() {
  const sorted = sortOrder();
  const rows = document.createDocumentFragment();
  const grouped = !sorted || sorted.key === "file";
  const shownIn = new Set();
  for (const song of allSongs()) {
    rowOf(song).hidden = !shown(song);
    if (shown(song)) shownIn.add(song.path);
  }
  if (sorted) {
    let last = null;
    for (const song of songsInOrder()) {
      if (song.path !== last && groupRow(song.path)) rows.append(groupRow(song.path));
      last = song.path;
      rows.append(rowOf(song));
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

export function startTableOrder() {
  $("#songs thead").addEventListener("click", (event) => {
    const header = event.target.closest("[data-sort]");
    if (!header) return;
    sortBy(header.dataset.sort);
    showOrder();
  });
  $("#filter").addEventListener("input", (event) => {
    filterBy(event.target.value);
    showOrder();
  });
  // A new reading starts in the order read, the filter kept.
  whenCleared(showOrder);
}
