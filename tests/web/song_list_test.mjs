// The page's song list (web/src/song_list.js) in Node, with no page: the order of each column
// (ties in the order read, pressed again the other way, an endless loop above any count, a
// duration unknown below any), the filter by the file's name kept across a new reading, the play
// order passing over songs that hold nothing to play, a file picked again taken in its place,
// and the zip's name after what was picked.
import * as list from "../../web/src/song_list.js";
import { check, endChecks } from "./page_harness.mjs";


const file = (name, size = 1, lastModified = 0, folder = "") => ({ name, size, lastModified, webkitRelativePath: folder });
const record = (index, fields) => ({ index, position: 0, length: 0, duration: null, notes: null, channels: null, loops: null, midi_file: "x.mid", ...fields });
const ids = (songs) => songs.map((song) => song.id).join(" ");

let cleared = 0;
list.whenCleared(() => ++cleared);
list.clearSongs();
const picked = file("A.DAT");
list.addSong(picked, "b.dat", record(0, { position: 30, duration: 5, loops: { count: 3 }, channels: [1, 2] }));
list.addSong(picked, "a.dat", record(0, { position: 10, duration: null, loops: { endless: true }, midi_file: null }));
list.addSong(picked, "b.dat", record(1, { position: 20, duration: 5, loops: null, channels: [1] }));
list.addSong(picked, "A.dat", record(2, { position: 40, duration: 2, loops: { count: 1 }, channels: [] }));
check(list.songCount() === 4 && list.songsOfFile("b.dat") === 2 && list.songsOfFile("gone") === 0, "each file's songs counted");
check(list.songLabel(list.allSongs()[0]) === "b.dat #000", `a song's label: ${list.songLabel(list.allSongs()[0])}`);

// Each column's order, once pressed and pressed again; a tie stays in the order read both ways.
const orders = [
  ["file", "A.dat#2 a.dat#0 b.dat#0 b.dat#1", "b.dat#1 b.dat#0 a.dat#0 A.dat#2"],
  ["position", "a.dat#0 b.dat#1 b.dat#0 A.dat#2", "A.dat#2 b.dat#0 b.dat#1 a.dat#0"],
  ["duration", "a.dat#0 A.dat#2 b.dat#0 b.dat#1", "b.dat#0 b.dat#1 A.dat#2 a.dat#0"],
  ["loops", "b.dat#1 A.dat#2 b.dat#0 a.dat#0", "a.dat#0 b.dat#0 A.dat#2 b.dat#1"],
  ["channels", "a.dat#0 A.dat#2 b.dat#1 b.dat#0", "b.dat#0 b.dat#1 a.dat#0 A.dat#2"],
];
for (const [key, up, down] of orders) {
  list.sortBy(key);
  check(ids(list.songsInOrder()) === up && list.sortOrder().direction === 1, `sorted by ${key}: ${ids(list.songsInOrder())}`);
  list.sortBy(key);
  check(ids(list.songsInOrder()) === down && list.sortOrder().direction === -1, `sorted by ${key} the other way: ${ids(list.songsInOrder())}`);
}

// The play order is the order shown, songs with nothing to play passed over, from either end
// where none plays.
list.sortBy("position");
const [, second, third, fourth] = list.songsInOrder();
check(list.songAfter(null, 1) === second && list.songAfter(null, -1) === fourth, "play all starts at the first playable song, previous at the last");
check(list.songAfter(second, 1) === third && list.songAfter(second, -1) === undefined && list.songAfter(fourth, 1) === undefined,
  "next and previous in the order shown, none past either end");

// The filter: the file's name in any case; kept for the next reading, whose order is the one read.
list.filterBy("  A.D ");
check(ids(list.songsInOrder()) === "a.dat#0 A.dat#2", `filtered by "a.d": ${ids(list.songsInOrder())}`);
check(list.songAfter(null, 1)?.id === "A.dat#2", "the play order follows the filter");
list.clearSongs();
check(cleared === 2 && list.songCount() === 0 && list.sortOrder() === null && list.songsOfFile("b.dat") === 0, "a new reading: no songs, in the order read, the listeners told");
list.addSong(picked, "b.dat", record(0));
list.addSong(picked, "A.DAT", record(0));
check(ids(list.songsInOrder()) === "A.DAT#0", "the filter is kept for the next reading");
list.filterBy("");

// Picks: a file picked again (same path, size and date) in place of the one before; the zip's
// name after them.
const picks = [
  ["one file", [[{ file: file("GAME.DAT"), path: "GAME.DAT" }]], "GAME.zip", 1],
  ["a name without an extension", [[{ file: file("MUSIC"), path: "MUSIC" }]], "MUSIC.zip", 1],
  ["a name that starts with a dot", [[{ file: file(".XMI"), path: ".XMI" }]], ".XMI.zip", 1],
  ["a folder", [[{ file: file("A.DAT", 1, 0, "GAME/A.DAT"), path: "A.DAT" }, { file: file("B.DAT", 1, 0, "GAME/B.DAT"), path: "B.DAT" }]], "GAME.zip", 2],
  ["two files", [[{ file: file("A.DAT"), path: "A.DAT" }], [{ file: file("B.DAT"), path: "B.DAT" }]], "songs.zip", 2],
  ["the same file picked again", [[{ file: file("A.DAT", 5, 9), path: "A.DAT" }], [{ file: file("A.DAT", 5, 9), path: "A.DAT" }]], "A.zip", 1],
  ["a file of the same name grown", [[{ file: file("A.DAT", 5, 9), path: "A.DAT" }], [{ file: file("A.DAT", 6, 9), path: "A.DAT" }]], "songs.zip", 2],
  ["a file of the same name and size rewritten", [[{ file: file("A.DAT", 5, 9), path: "A.DAT" }], [{ file: file("A.DAT", 5, 10), path: "A.DAT" }]], "songs.zip", 2],
];
for (const [what, rounds, name, count] of picks) {
  list.forgetPicks();
  let all = [];
  for (const entries of rounds) all = list.pickFiles(entries);
  check(all.length === count && list.zipName() === name, `${what}: ${all.length} picked, the zip named ${list.zipName()}`);
}
list.forgetPicks();
check(list.zipName() === "songs.zip", "nothing picked: songs.zip");

endChecks("the song list holds its order, filter, play order and picks");
