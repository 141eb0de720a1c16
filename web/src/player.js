// The player: one song at a time from the table, the now-playing bar ([data-now-playing]: the
// song, elapsed and total time, a seek control, previous, next, stop, play all) and the playing
// row marked (data-playing, aria-current). An endless loop plays as --audio renders it: twice,
// then on while it fades (song_files.js, audio.js). Songs follow one another in the table's order while
// "Play all" is on. A play button is never disabled while its song loads, so that the keyboard's
// focus stays on it.
import { stop, playbackTime, seek } from "./audio.js";
import { playSong } from "./instruments.js";
import { formatClock } from "./format.js";
import { drawRoll, moveCursor, notesOf } from "./roll.js";
import { core, ticksPerSecond } from "./core.js";
import { heardSong } from "./song_files.js";
import { songAfter, songLabel, whenCleared } from "./song_list.js";
import { rowOf } from "./table.js";
import { $, message } from "./ui.js";

let current = null; // the song playing, or loading
let all = false; // whether the next song follows when one ends
let attempt = 0; // the latest play asked for; an older one that loads late is dropped
let ticker = 0;
let dragging = false; // the seek control held by the user: not moved under them
let total = 0; // the song's length, in seconds: the command line's

// Seconds each key moves the seek control by.
const kSeekKeys = {
  ArrowLeft: -5, ArrowDown: -5, ArrowRight: 5, ArrowUp: 5, PageDown: -30, PageUp: 30, Home: -Infinity, End: Infinity,
};

const bar = () => $("[data-now-playing]");
const playButton = (song) => rowOf(song).querySelector("[data-play]");

function showButton(song, text, pressed) {
  const button = playButton(song);
  button.textContent = text;
  button.setAttribute("aria-pressed", String(pressed));
}

function showTime() {
  const time = playbackTime();
  const seekControl = bar().querySelector("[data-seek]");
  const elapsed = time ? Math.min(time.current, total) : 0;
  if (!dragging) seekControl.value = String(elapsed);
  const shown = dragging ? Number(seekControl.value) : elapsed;
  bar().querySelector("[data-elapsed]").textContent = formatClock(shown);
  moveCursor(bar().querySelector("[data-cursor]"), total > 0 ? shown / total : 0);
}

function showBar(song, duration) {
  const root = bar();
  total = duration;
  root.querySelector("[data-title]").textContent = song ? songLabel(song) : "Nothing playing";
  root.querySelector("[data-total]").textContent = formatClock(Math.round(duration));
  const seekControl = root.querySelector("[data-seek]");
  seekControl.max = String(duration);
  seekControl.value = "0";
  seekControl.disabled = !song;
  root.querySelector("[data-elapsed]").textContent = formatClock(0);
  // Marked, not disabled: the control pressed keeps the focus when the song stops.
  for (const control of root.querySelectorAll("[data-stop], [data-prev], [data-next]")) {
    control.setAttribute("aria-disabled", String(!song));
  }
  root.querySelector("[data-play-all]").setAttribute("aria-pressed", String(all && !!song));
  root.dataset.nowPlaying = song ? song.id : "";
  root.querySelector(".player-roll").hidden = !song;
  moveCursor(root.querySelector("[data-cursor]"), 0);
}

function unmark() {
  if (!current) return;
  const row = rowOf(current);
  delete row.dataset.playing;
  row.removeAttribute("aria-current");
  showButton(current, "Play", false);
}

// Stops whatever plays; the bar says nothing plays.
export function stopPlayer() {
  ++attempt;
  stop();
  clearInterval(ticker);
  unmark();
  current = null;
  all = false;
  showBar(null, 0);
}

async function start(song) {
  const mine = ++attempt;
  stop();
  clearInterval(ticker);
  unmark();
  current = song;
  showButton(song, "Loading…", true);
  let heard;
  let seconds; // how long it plays, with the instruments chosen
  let ticks; // the roll's, a second
  try {
    heard = await heardSong(song);
    ticks = ticksPerSecond(await core());
    if (mine !== attempt) return;
    // With the instruments chosen (instruments.js): the bar's length and the roll are theirs.
    seconds = await playSong(song, heard, ended);
  } catch (error) {
    if (mine === attempt) stopPlayer();
    message(`${song.path}: can't be played (${error.message || error})`, "error", error.about);
    return;
  }
  if (mine !== attempt) return;
  const row = rowOf(song);
  row.dataset.playing = "";
  row.setAttribute("aria-current", "true");
  showButton(song, "Stop", true);
  showBar(song, seconds);
  // The playing song's roll, larger: the notes as they are heard, its passes and fade, to where
  // it ends.
  const roll = notesOf(heard.midi);
  drawRoll(bar().querySelector("[data-roll-playing]"), { notes: roll.notes, end: seconds * ticks });
  ticker = setInterval(showTime, 250);
}

function ended() {
  if (all && step(1)) return;
  stopPlayer();
}

// Plays the playable song `by` places from the one playing, in the table's order; whether there
// is one.
function step(by) {
  const next = songAfter(current, by);
  if (!next) return false;
  start(next);
  return true;
}

// A row's play button: plays its song, or stops it where it is the one playing.
export function toggleSong(song) {
  if (current === song) return stopPlayer();
  start(song);
}

export function startPlayer() {
  const root = bar();
  whenCleared(stopPlayer); // a new reading: the song playing is gone from the table
  root.querySelector("[data-stop]").addEventListener("click", stopPlayer);
  root.querySelector("[data-prev]").addEventListener("click", () => current && step(-1));
  root.querySelector("[data-next]").addEventListener("click", () => current && (step(1) || stopPlayer()));
  root.querySelector("[data-play-all]").addEventListener("click", () => {
    all = true;
    if (!current) step(1);
    root.querySelector("[data-play-all]").setAttribute("aria-pressed", String(!!current));
  });
  const seekControl = root.querySelector("[data-seek]");
  seekControl.addEventListener("input", () => {
    dragging = true;
    showTime();
  });
  seekControl.addEventListener("change", () => {
    dragging = false;
    seek(Number(seekControl.value));
    showTime();
  });
  // The keys move a few seconds at a time, PageUp and PageDown tens, as a player's do (the
  // control's own step, a tenth of a second, is for the pointer).
  seekControl.addEventListener("keydown", (event) => {
    const by = kSeekKeys[event.key];
    if (by === undefined || seekControl.disabled) return;
    event.preventDefault();
    const to = Math.min(total, Math.max(0, (playbackTime()?.current ?? Number(seekControl.value)) + by));
    seekControl.value = String(to);
    seek(to);
    showTime();
  });
  showBar(null, 0);
  // The bar covers the window's foot: a row scrolled to (focused, or found) is kept clear of it.
  new ResizeObserver(() => {
    document.documentElement.style.scrollPaddingBottom = `${root.offsetHeight + 8}px`;
  }).observe(root);
}
