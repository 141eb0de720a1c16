// The instruments a song is heard with: General MIDI (the .mid through the SoundFont, audio.js),
// or the game's AdLib, as --synth=adlib --bank=FILE plays it: the song through the driver's
// model with the timbre bank picked, on an OPL2 or OPL3 (the bank's own unless chosen), its
// endless loop played as --audio plays it (once in a .vgm, its loop point set). A file that is no bank is refused,
// the last good one kept.
import { audioDefaults, audioEnding, core } from "./core.js";
import { chipRelease, driverHertz, TimbreBank } from "./adlib_core.js";
import { play, renderWav } from "./audio.js";
import { chipWav, playChip } from "./opl_sound.js";
import { formData, heardSong, kSampleRate, maxLength, songTags, tagPlace } from "./song_files.js";
import { baseName, formatClock } from "./format.js";
import { songLabel } from "./song_list.js";
import { askFor, message } from "./ui.js";

const kLargestBank = 16 << 20; // read to see whether it is a bank: the core refuses larger ones

let chosen = "gm"; // or "adlib"
let opl = 0; // 2, 3, or 0: the bank's chip
let bank = null; // { name, bank: TimbreBank }

export const adlibChosen = () => chosen === "adlib";

export function chooseInstruments(kind) {
  chosen = kind === "adlib" ? "adlib" : "gm";
  document.documentElement.dataset.instruments = chosen;
}

export function chooseChip(value) {
  opl = value === "2" ? 2 : value === "3" ? 3 : 0;
}

// The bank in `file`; throws with the reason where it is none, the bank before it kept. Its name
// and how many timbres it holds.
export async function useTimbreBank(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const read = new TimbreBank(await core(), bytes, /\.opl$/i.test(file.name));
  bank?.bank.close();
  bank = { name: file.name, bank: read };
  return `${file.name}: ${read.timbres} timbres, OPL${read.chip}`;
}

// Whether `file` reads as a timbre bank (the bank in use kept).
export async function isTimbreBank(file) {
  if (file.size > kLargestBank) return false;
  try {
    new TimbreBank(await core(), new Uint8Array(await file.arrayBuffer()), false).close();
    return true;
  } catch {
    return false;
  }
}

function needBank() {
  if (!bank) throw askFor("Choose the game's timbre bank (its *.AD or *.OPL file) to play with the AdLib", "bank");
  return bank.bank;
}

const keysText = (keys) => keys.map(([patch, b]) => `patch ${patch}, bank ${b}`).join("; ");

// The song through the driver: its writes for the chip, how its render ends, and what the play
// came to, the timbres the bank lacks said. An endless loop plays as --audio plays it: its
// passes, and on through the fade. The driver plays on a tick past the longest render, so that a
// note that outlasts it sounds to the cut; the ending is reckoned from its last note.
async function played(song, heard) {
  const timbres = needBank();
  const m = await core();
  const data = await formData(song);
  const hertz = driverHertz(m);
  const longest = maxLength(m);
  const { writes, summary } = timbres.play(data, opl, heard?.ending.endlessPlays ?? 0, Math.ceil(longest * hertz) + 1);
  if (!heard || !summary.playable) throw new Error(`${baseName(song.record.file)} holds nothing to play`);
  if (summary.missing.length > 0) {
    message(`${baseName(song.record.file)}: ${bank.name} has no timbre for ${keysText(summary.missing)}: those notes are silent, as in the game`, "warning");
  }
  const ending = audioEnding(m, data, kSampleRate, longest, summary.end_tick);
  return { writes, opl: summary.chip, endTick: summary.end_tick, hertz, ending, rate: kSampleRate, release: chipRelease(m) };
}

// How long a render of the song lasts with the instruments chosen, in seconds, and whether it is
// cut at the longest: the AdLib's ends with its last note (and its release), its fade, or the cut.
function rendered(heard, chipSong) {
  if (!chipSong) return { seconds: heard.seconds, cut: heard.cut };
  const { ending, endTick, hertz } = chipSong;
  const end = ending.fadeStart >= 0 && !ending.stopIsCut ? ending.fadeStart + ending.fadeFrames : (endTick / hertz) * kSampleRate;
  if (ending.stopIsCut && end >= ending.stop) return { seconds: ending.stop / kSampleRate, cut: true };
  return { seconds: end / kSampleRate, cut: false };
}

// Says so where the song plays longer than the longest render: as --max-length's warning.
async function sayCut(song, { cut }) {
  if (!cut) return;
  const longest = formatClock(maxLength(await core()));
  message(`${songLabel(song)}: plays longer than ${longest}, its audio cut there, faded`, "warning");
}

// Plays the song (`heard`: heardSong()'s) with the instruments chosen; `onEnd` when it ends on
// its own. How long it plays, in seconds.
export async function playSong(song, heard, onEnd) {
  const chipSong = adlibChosen() ? await played(song, heard) : null;
  if (chipSong) await playChip(chipSong, onEnd);
  else await play(heard, onEnd);
  const length = rendered(heard, chipSong);
  await sayCut(song, length);
  return length.seconds;
}

// The song's .wav with the instruments chosen, tagged as --audio tags it: one of `count` in its
// file.
export async function songWav(song, count) {
  const tags = await songTags(song, count);
  const heard = await heardSong(song);
  const chipSong = adlibChosen() ? await played(song, heard) : null;
  const wav = chipSong ? await chipWav(chipSong, tags) : await renderWav(heard, tags);
  await sayCut(song, rendered(heard, chipSong));
  return wav;
}

// The song's .vgm: the chip's writes, as --audio=vgm writes them.
export async function songVgm(song) {
  // Its tag's words as songTags() has them; ended and faded as --audio=vgm ends it.
  const m = await core();
  const bytes = needBank().vgm(await formData(song), opl, tagPlace(song.record), maxLength(m), audioDefaults(m).fadeSeconds);
  if (!bytes) throw new Error(`${baseName(song.record.file)} holds nothing to play`);
  return new Blob([bytes], { type: "audio/x-vgm" });
}
