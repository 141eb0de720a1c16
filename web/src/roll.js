// A picture of each song: a piano-roll of its notes (time across, pitch up, a colour for each
// channel), drawn from the .mid the page makes (one tick 1/120 s) on a row's canvas [data-roll]
// once the row comes into view, and larger in the player's bar with a moving cursor.
import { midiBytes } from "./song_files.js";

const kColours = [
  "#1f5fbf", "#c2410c", "#15803d", "#9333ea", "#b91c1c", "#0e7490", "#a16207", "#be185d",
  "#4d7c0f", "#6d28d9", "#0f766e", "#9a3412", "#1d4ed8", "#a21caf", "#047857", "#854d0e",
];

function readLength(bytes, at) {
  let value = 0;
  for (let i = 0; i < 4; ++i) {
    const byte = bytes[at.i++];
    value = (value << 7) | (byte & 0x7f);
    if (!(byte & 0x80)) break;
  }
  return value;
}

// The notes of a format 0 MIDI file: { start, length, key, channel } in ticks, and its end.
export function notesOf(bytes) {
  const notes = [];
  const sounding = new Map(); // channel * 128 + key: the note
  const at = { i: 14 };
  if (bytes.length < 22 || String.fromCharCode(...bytes.subarray(14, 18)) !== "MTrk") return { notes, end: 0 };
  const last = Math.min(bytes.length, 22 + new DataView(bytes.buffer, bytes.byteOffset).getUint32(18));
  at.i = 22;
  let time = 0;
  let status = 0;
  while (at.i < last) {
    time += readLength(bytes, at);
    if (bytes[at.i] & 0x80) status = bytes[at.i++];
    const kind = status & 0xf0;
    if (status === 0xff || status === 0xf0 || status === 0xf7) {
      if (status === 0xff) at.i += 1; // the meta event's type
      const size = readLength(bytes, at);
      at.i += size;
    } else if (kind === 0xc0 || kind === 0xd0) {
      at.i += 1;
    } else {
      const [key, velocity] = [bytes[at.i], bytes[at.i + 1]];
      at.i += 2;
      const id = (status & 0x0f) * 128 + key;
      if (kind === 0x90 && velocity > 0) {
        const note = { start: time, length: 0, key, channel: status & 0x0f };
        sounding.set(id, note);
        notes.push(note);
      } else if (kind === 0x80 || kind === 0x90) {
        const note = sounding.get(id);
        if (note) note.length = time - note.start;
        sounding.delete(id);
      }
    }
  }
  return { notes, end: time };
}

// Draws the notes across the canvas's width, the keys they span up its height.
export function drawRoll(canvas, { notes, end }) {
  const scale = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(canvas.clientWidth * scale));
  const height = Math.max(1, Math.round(canvas.clientHeight * scale));
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  context.clearRect(0, 0, width, height);
  canvas.dataset.drawn = String(notes.length);
  if (notes.length === 0 || end <= 0) return;
  let low = 127;
  let high = 0;
  for (const note of notes) {
    low = Math.min(low, note.key);
    high = Math.max(high, note.key);
  }
  const rows = high - low + 1;
  const tall = Math.max(1, height / rows);
  for (const note of notes) {
    context.fillStyle = kColours[note.channel];
    const x = (note.start / end) * width;
    const y = height - (note.key - low + 1) * (height / rows);
    context.fillRect(x, y, Math.max(1, (note.length / end) * width), tall);
  }
}

// Each row's canvas drawn once its row comes near the window. A row out of sight is not laid
// out (content-visibility: auto, style.css) and the browser says when it is about to be
// (contentvisibilityautostatechange, heard once for the whole table): no cost for each row.
// Where the browser does not say so, an IntersectionObserver watches each canvas.
const drawnLater = new WeakMap(); // canvas: the song
const told = typeof HTMLElement !== "undefined" && "oncontentvisibilityautostatechange" in HTMLElement.prototype;

function draw(canvas) {
  const song = drawnLater.get(canvas);
  if (!song) return;
  drawnLater.delete(canvas);
  notesOfSong(song).then((roll) => drawRoll(canvas, roll)).catch(() => {});
}

const observer = !told && typeof IntersectionObserver === "function" ? new IntersectionObserver((entries) => {
  for (const entry of entries) {
    if (!entry.isIntersecting) continue;
    observer.unobserve(entry.target);
    draw(entry.target);
  }
}, { rootMargin: "200px" }) : null;

// The table's rows (tbody) tell when they come into view.
export function startRolls(rows) {
  if (!told) return;
  rows.addEventListener("contentvisibilityautostatechange", (event) => {
    const canvas = !event.skipped && event.target.querySelector?.("[data-roll]");
    if (canvas) draw(canvas);
  }, { capture: true });
}

const rolls = new WeakMap(); // song: its notes, once read
export async function notesOfSong(song) {
  if (!rolls.has(song)) {
    const midi = song.record.midi_file === null ? null : await midiBytes(song);
    rolls.set(song, midi ? notesOf(midi) : { notes: [], end: 0 });
  }
  return rolls.get(song);
}

export function rollWhenSeen(canvas, song) {
  drawnLater.set(canvas, song);
  observer?.observe(canvas);
}

// The cursor over the player's roll: where the song is, as a share of the picture.
export function moveCursor(cursor, share) {
  cursor.style.left = `${Math.max(0, Math.min(1, share)) * 100}%`;
}
