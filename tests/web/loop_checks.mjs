// The page test's checks of an endless loop, as --audio renders it: a song made here whose
// body of two notes (one second) loops for ever; its .wav from the page against `sngcut
// --audio=wav`'s: as long (the two passes, then the 10 s fade over a further pass), the fade
// starting near the music's level and ending 15 dB and more below it; the player's bar gives
// that length.
import fs from "node:fs";
import path from "node:path";

// A FORM XMID of one timbre and an endless FOR (controller 116, 0) around two half-second notes.
export function endlessSong() {
  const chunk = (id, data) => {
    const head = Buffer.alloc(8);
    head.write(id, 0, "ascii");
    head.writeUInt32BE(data.length, 4);
    return Buffer.concat([head, data, Buffer.alloc(data.length % 2)]);
  };
  const events = Buffer.from([0xb0, 116, 0, 0x90, 60, 100, 60, 60, 0x90, 64, 100, 60, 60, 0xb0, 117, 127, 0xff, 0x2f, 0]);
  const form = Buffer.concat([Buffer.from("XMID"), chunk("TIMB", Buffer.from([1, 0, 0, 0])), chunk("EVNT", events)]);
  const head = Buffer.alloc(8);
  head.write("FORM", 0, "ascii");
  head.writeUInt32BE(form.length, 4);
  return Buffer.concat([Buffer.alloc(16), head, form, Buffer.alloc(16)]);
}

// The frames of a RIFF WAVE's data chunk (16-bit stereo) as one channel's RMS per span.
function wavFrames(bytes) {
  for (let at = 12; at + 8 <= bytes.length;) {
    const size = bytes.readUInt32LE(at + 4);
    if (bytes.toString("ascii", at, at + 4) === "data") return bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size % 2);
  }
  return Buffer.alloc(0);
}
function level(data, from, to) {
  let sum = 0;
  let count = 0;
  for (let frame = Math.floor(from * 44100); frame < Math.min(to * 44100, data.length / 4); ++frame) {
    const left = data.readInt16LE(frame * 4);
    sum += left * left;
    ++count;
  }
  return Math.sqrt(sum / Math.max(count, 1));
}

// `page` has the endless song `name` as its only row; `sngcut` runs the command line in `work`.
export async function checkEndless(page, { name, work, sngcut, downloaded, check }) {
  const loops = await page.$eval("[data-song]", (row) => row.children[7].textContent);
  check(loops === "endless", `the endless song's Loops cell says "${loops}"`);
  const out = path.join(work, "endless-out");
  sngcut("--audio=wav", "-q", "-o", out, name);
  const native = wavFrames(fs.readFileSync(path.join(out, fs.readdirSync(out).find((file) => file.endsWith(".wav")))));
  const wav = wavFrames((await downloaded(page, "[data-song] [data-download=wav]")).bytes);
  const seconds = wav.length / 4 / 44100;
  const nativeSeconds = native.length / 4 / 44100;
  check(Math.abs(seconds - nativeSeconds) < 0.05, `the endless song's .wav is ${seconds} s, --audio=wav's ${nativeSeconds} s`);
  const music = level(wav, 0, 2);
  const fadeFirst = level(wav, 2, 4);
  const fadeLast = level(wav, seconds - 1, seconds);
  check(music > 100 && fadeFirst > 0.6 * music && fadeLast < 0.18 * music,
    `the fade's level: the music ${music}, its first 2 s ${fadeFirst}, its last second ${fadeLast}`);
  const nativeLast = level(native, nativeSeconds - 1, nativeSeconds) / level(native, 0, 2);
  check(Math.abs(fadeLast / music - nativeLast) < 0.1, `the fade ends at ${fadeLast / music} of the music, --audio=wav's at ${nativeLast}`);

  // The player gives the song the length of its passes and fade.
  await page.click("[data-song] [data-play]");
  await page.waitForFunction(() => document.querySelector("[data-playing]"), { timeout: 60_000, polling: 100 });
  const total = await page.$eval("[data-total]", (element) => element.textContent);
  check(total === `0:${String(Math.round(nativeSeconds)).padStart(2, "0")}`, `the bar gives the endless song ${total}`);
  await page.click("[data-stop]");
}
