// A song's files made from its source: the .xmi (its header, its FORM data as far as the source
// holds it, the pad byte) as slices of the File, never read whole, and the .mid through the core.
import { baseName } from "./format.js";
import { audioDefaults, audioEnding, audioTags, core, dataStart, heardMidi, ticksPerSecond, xmiFrame, midiOf } from "./core.js";

// Where the song's FORM data lies in its source, as far as the source holds it.
function formRange(song) {
  const start = dataStart(song.record);
  return [start, Math.min(song.file.size, start + song.record.form_length)];
}

// The song's FORM data, read: for the core, which converts only songs it kept (64 MiB at most).
export async function formData(song) {
  return new Uint8Array(await song.file.slice(...formRange(song)).arrayBuffer());
}

// The song's .xmi file as a Blob of slices: the header, the FORM data, and the pad byte of a
// whole song of odd length.
export async function xmiBlob(song) {
  // A song of another format is its file as found.
  if (dataStart(song.record) === song.record.form_offset) return song.file.slice(...formRange(song));
  const frame = xmiFrame(await core(), song.record.form_length);
  const pad = frame.pad && !song.record.truncated ? [new Uint8Array(1)] : [];
  return new Blob([frame.header, song.file.slice(...formRange(song)), ...pad], { type: "audio/x-xmidi" });
}

// The song's .mid (what --midi --gm writes), or null where it holds nothing to play.
export async function midiBytes(song) {
  const m = await core();
  return midiOf(m, await formData(song));
}

export const kSampleRate = 44100;

// The longest a render lasts, in seconds: the core's (--max-length's default), or "?max-length=N".
const askedLength = Number(new URLSearchParams(globalThis.location?.search ?? "").get("max-length"));
export const maxLength = (m) => (askedLength > 0 ? Math.floor(askedLength) : audioDefaults(m).maxLength);

// What follows a song's last event in the page's General MIDI render: its notes' release and the
// reverb's tail.
export const kReleaseSeconds = 2;

// The song as the page plays and renders it, as --audio does: its .mid with the loops played
// out, an endless one twice and then on for as many passes as the fade needs (the core's rule),
// which begins where those two end (`fadeStart`, seconds; null for a song that ends: it plays
// `seconds` and its release); `ending`, how its render ends at 44,100 Hz (core.js's audioEnding()); `cut`
// where it lasts longer than the longest render: it then plays `seconds`, to the cut, faded
// into it from `fadeStart` (null: no fade). Null where it holds nothing to play.
export async function heardSong(song) {
  const m = await core();
  const data = await formData(song);
  const { fadeSeconds } = audioDefaults(m);
  const ticks = ticksPerSecond(m);
  const heard = heardMidi(m, data, fadeSeconds);
  if (!heard) return null;
  const ending = audioEnding(m, data, kSampleRate, maxLength(m));
  const heardAs = (midi, seconds, fadeStart) => {
    const end = fadeStart === null ? seconds + kReleaseSeconds : fadeStart + fadeSeconds;
    const cut = ending.stopIsCut && Math.ceil(end * kSampleRate) > ending.stop;
    if (!cut) return { midi, seconds, fadeStart, fadeSeconds, ending, cut };
    const faded = ending.fadeStart >= 0 ? ending.fadeStart / kSampleRate : null;
    return { midi, seconds: ending.stop / kSampleRate, fadeStart: faded, fadeSeconds: ending.fadeFrames / kSampleRate, ending, cut };
  };
  if (heard.passesEnd < 0) return heardAs(heard.bytes, song.record.duration ?? heard.endTicks / ticks, null);
  const fadeStart = heard.passesEnd / ticks;
  return heardAs(heard.bytes, fadeStart + fadeSeconds, fadeStart);
}

// The tags of the song's audio file, as --audio gives them, the song one of `count` in its file.
// Its album is what groups a game's songs, as the command line's: the folder picked (as -r
// names it), else the file picked (an archive's, for its members).
export async function songTags(song, count) {
  return audioTags(await core(), { ...tagPlace(song.record), count });
}

// The song's place as its tags name it: the album (the source, or the archive it is in), the
// name of the file it is in, its number, position and length.
export function tagPlace(record) {
  const picked = record.archive ?? record.source;
  const album = picked.includes("/") ? picked.slice(0, picked.indexOf("/")) : picked;
  const fileName = baseName(record.member ?? record.source);
  return { album, fileName, index: record.index, position: record.position, length: record.length };
}
