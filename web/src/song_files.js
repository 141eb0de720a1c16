// A song's files made from its source: the .xmi (its header, its FORM data as far as the source
// holds it, the pad byte) as slices of the File, never read whole, and the .mid through the core.
import { core, xmiFrame, midiOf } from "./core.js";

// Where the song's FORM data lies in its source, as far as the source holds it.
function formRange(song) {
  const start = song.record.form_offset + 8;
  return [start, Math.min(song.file.size, start + song.record.form_length)];
}

// The song's FORM data, read: for the core, which converts only songs it kept (64 MiB at most).
export async function formData(song) {
  return new Uint8Array(await song.file.slice(...formRange(song)).arrayBuffer());
}

// The song's .xmi file as a Blob of slices: the header, the FORM data, and the pad byte of a
// whole song of odd length.
export async function xmiBlob(song) {
  const frame = xmiFrame(await core(), song.record.form_length);
  const pad = frame.pad && !song.record.truncated ? [new Uint8Array(1)] : [];
  return new Blob([frame.header, song.file.slice(...formRange(song)), ...pad], { type: "audio/x-xmidi" });
}

// The song's .mid (what --midi --gm writes), or null where it holds nothing to play.
export async function midiBytes(song) {
  const m = await core();
  return midiOf(m, await formData(song));
}
