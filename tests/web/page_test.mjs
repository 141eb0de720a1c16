// The page in headless Chromium against the command line: the sample and a file made from it
// picked together, read in small slices so that songs cross every edge; the table against
// `sngcut --json --list`, each download and the zip byte for byte against `sngcut --midi --gm
// -o`, the .wav's format, length and level; a sparse file past 4 GiB; a file gone before it is
// read named in the table and a message; hundreds of small files picked at once; a song
// claiming 4 GiB left out of the zip and named; picked names that would climb out of the zip's
// folder kept out of it; the player, the durations and a file that isn't a SoundFont
// (player_checks.mjs); sorting, the filter, picks added, Clear, the zip's name and date, the
// version (table_checks.mjs); an endless loop's .wav against --audio=wav's (loop_checks.mjs); the
// .wav's level and tags against --audio=wav's; what a reading says (reading_checks.mjs); the
// game's AdLib instruments (adlib_test.mjs); no request leaving the page's origin and no console
// error.
// Screenshots at 1280 x 800 and phone size, and at the widths the table is fitted to
// (layout_checks.mjs), are kept in the test folder. Skips (status 77) where
// Chromium, puppeteer-core or the native sngcut is missing, and fails then under CI=true.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { adlibChecks } from "./adlib_test.mjs";
import { readWav } from "./wav_file.mjs";
import { checkLayout } from "./layout_checks.mjs";
import { checkReadingSummary } from "./reading_checks.mjs";
import { checkEndless, endlessSong } from "./loop_checks.mjs";
import { checkPicks, checkTableOrder } from "./table_checks.mjs";
import { checkDurations, checkPlayer, checkSoundFontPick } from "./player_checks.mjs";
import { check, downloaded as downloadedTo, env, filesBelow, messagesOf, native, pick, rowsOf, sample, startBrowser,
  untilDone, zipEntries as zipEntriesIn } from "./page_harness.mjs";

const testDir = env.SNGCUT_TEST_DIR;
// The player's checks play songs the page was not clicked for.
const harness = await startBrowser(testDir, { args: ["--autoplay-policy=no-user-gesture-required"] });
const work = path.join(testDir, "work");
fs.mkdirSync(work, { recursive: true });
const openPage = (query) => harness.openPage(query);
const downloaded = (page, selector) => downloadedTo(page, harness.downloads, selector);
const zipEntries = (page) => zipEntriesIn(page, harness.downloads, work);

// A file made from the sample: random bytes, the sample, more bytes, and the sample again cut
// off inside its third song, which runs past the end.
function madeSource() {
  const bytes = fs.readFileSync(sample);
  let seed = 12345;
  const random = (n) =>
    Buffer.from(Array.from({ length: n }, () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 16) & 0xff));
  return Buffer.concat([random(1000), bytes, random(333), bytes.subarray(0, 2441 + 200)]);
}
const sources = [path.join(work, "GAME.DAT"), path.join(work, "MADE.BIN")];
fs.copyFileSync(sample, sources[0]);
fs.writeFileSync(sources[1], madeSource());

const sngcut = (...args) => execFileSync(native, args, { cwd: work, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
const expected = sngcut("--json", "--list", ...sources)
  .trim()
  .split("\n")
  .map((line) => JSON.parse(line));
const outDir = path.join(work, "out");
// The zip keeps each file's songs in a folder of its own, as the command line writes them with
// -o into a folder for each source.
for (const source of sources) {
  sngcut("--midi", "--gm", "-q", "-o", path.join(outDir, path.basename(source)), source);
}
const expectedFiles = filesBelow(outDir).sort();

// The sample and the made file, read 97 bytes at a time.
{
  const page = await openPage("?slice=97");
  await pick(page, sources);
  const rows = await rowsOf(page);
  check(rows.length === expected.length, `${rows.length} rows, the command line lists ${expected.length} songs`);
  expected.forEach((song, i) => {
    const row = rows[i] || {};
    const same = row.source === path.basename(song.source) && row.position === song.position &&
      row.length === song.length && row.duration === song.duration;
    check(same, `row ${i}: ${JSON.stringify(row)} against ${JSON.stringify(song)}`);
  });

  // Each song's .xmi and .mid against the command line's.
  const songCount = rows.length;
  for (let i = 0; i < songCount; ++i) {
    const song = expected[i];
    const folder = path.basename(song.source);
    const row = `[data-song="${folder}#${song.index}"]`;
    const xmi = await downloaded(page, `${row} [data-download=xmi]`);
    const xmiName = path.basename(song.file ?? `${path.basename(song.source, path.extname(song.source)).slice(0, 5)}${String(song.index).padStart(3, "0")}.xmi`);
    const nativeXmi = expectedFiles.find((name) => name.startsWith(`${folder}/`) && name.endsWith(String(song.index).padStart(3, "0") + ".xmi"));
    check(xmi.bytes.equals(fs.readFileSync(path.join(outDir, nativeXmi))), `${folder} song ${i}: .xmi ${xmi.name} differs from ${nativeXmi} (${xmiName})`);
    const nativeMid = nativeXmi.replace(/\.xmi$/, ".mid");
    if (song.playable) {
      const mid = await downloaded(page, `${row} [data-download=mid]`);
      check(mid.name === path.basename(nativeMid), `${mid.name} is named ${path.basename(nativeMid)}`);
      check(mid.bytes.equals(fs.readFileSync(path.join(outDir, nativeMid))), `${folder} song ${i}: .mid differs`);
    }
  }

  // The zip: every file the command line writes for both sources, under its names.
  const entries = await zipEntries(page);
  check(JSON.stringify(Object.keys(entries).sort()) === JSON.stringify(expectedFiles),
    `the zip holds ${Object.keys(entries).sort()}, the command line writes ${expectedFiles}`);
  for (const name of expectedFiles) {
    check(entries[name] === fs.readFileSync(path.join(outDir, name)).toString("hex"), `zip entry ${name} differs`);
  }

  // The .wav of the longest playable song: 44.1 kHz, 16-bit stereo, its length, not silent.
  const longest = expected.reduce((best, song, i) =>
    song.playable && (best < 0 || song.duration > expected[best].duration) ? i : best, -1);
  const wav = await downloaded(page, `[data-song="${path.basename(expected[longest].source)}#${expected[longest].index}"] [data-download=wav]`);
  const { riff, format, frames, peak } = readWav(wav.bytes);
  check(riff, "the .wav is RIFF WAVE");
  check(format && format.channels === 2 && format.rate === 44100 && format.bits === 16,
    `the .wav's format: ${JSON.stringify(format)}`);
  const wanted = Math.ceil((expected[longest].duration + 2) * 44100);
  check(Math.abs(frames - wanted) <= 1, `the .wav has ${frames} frames, the song and its release ${wanted}`);
  check(peak > 1000, `the .wav's peak is ${peak}: silent`);

  // Each .wav of the sample at the command line's level (the RMS over the frames both have; the
  // two synthesizers shape each instrument their own way, by 2 dB or so), none clipped, and
  // tagged as sngcut --audio=wav tags it, run on the file's name as the page has it.
  const wavDir = path.join(work, "wav");
  sngcut("--audio=wav", "-q", "-o", wavDir, path.basename(sources[0]));
  const levels = [];
  for (const song of expected.filter((song) => song.source === sources[0] && song.playable)) {
    const pageWav = readWav((await downloaded(page, `[data-song="GAME.DAT#${song.index}"] [data-download=wav]`)).bytes);
    const nativeWav = readWav(fs.readFileSync(path.join(wavDir, `GAME${String(song.index).padStart(3, "0")}.wav`)));
    const common = Math.min(pageWav.samples.length, nativeWav.samples.length);
    const rms = (samples) => Math.sqrt(samples.slice(0, common).reduce((sum, x) => sum + x * x, 0) / common);
    const db = 20 * Math.log10(rms(pageWav.samples) / rms(nativeWav.samples));
    levels.push(db);
    check(Math.abs(db) < 3 && pageWav.peak < 32767, `song ${song.index}'s .wav is ${db.toFixed(2)} dB from --audio=wav's, its peak ${pageWav.peak}`);
    check(pageWav.info !== null && pageWav.info.equals(nativeWav.info ?? Buffer.alloc(0)),
      `song ${song.index}'s .wav tags ${pageWav.info?.toString("latin1")}, --audio=wav's ${nativeWav.info?.toString("latin1")}`);
  }
  const mean = levels.reduce((sum, db) => sum + db, 0) / levels.length;
  check(levels.length > 1 && Math.abs(mean) < 1.5, `the .wav files are ${mean.toFixed(2)} dB from --audio=wav's on the whole: ${levels.map((db) => db.toFixed(2)).join(" ")}`);

  // The player, the durations as -v gives them, a file that isn't a SoundFont (player_checks.mjs).
  await checkDurations(page, sngcut("-v", "--list", ...sources), check);
  await checkPlayer(page, expected, check);
  const notSoundFont = path.join(work, "NOT.sf2");
  fs.writeFileSync(notSoundFont, "RIFF\0\0\0\0WAVEfmt this is not a SoundFont");
  await checkSoundFontPick(page, notSoundFont, check);
  await checkLayout(page, testDir, check, `[data-song="GAME.DAT#${expected.find((song) => song.playable).index}"] [data-play]`);
  await checkTableOrder(page, check);

  await page.screenshot({ path: path.join(testDir, "page-1280x800.png") });
  await page.setViewport({ width: 390, height: 844 }); // isMobile would reload the page
  await page.screenshot({ path: path.join(testDir, "page-phone.png"), fullPage: true });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check(overflow <= 0, `the phone-sized page is ${overflow} px wider than the screen`);
  await page.close();
}

// --formats=all: a Standard MIDI file, a MUS score and an XMIDI song in one source, listed as
// the command line lists them, and zipped as it writes them (a Standard MIDI song once).
{
  const smfTrack = Buffer.from([0x00, 0xc0, 0x05, 0x00, 0x90, 60, 100, 0x78, 0x80, 60, 0, 0x00, 0xff, 0x2f, 0x00]);
  const smf = Buffer.concat([Buffer.from("MThd\0\0\0\x06\0\0\0\x01\0\x78", "latin1"),
    Buffer.from("MTrk", "latin1"), Buffer.from([0, 0, 0, smfTrack.length]), smfTrack]);
  const score = Buffer.from([0x40, 0x00, 0x13, 0x90, 0xbc, 100, 70, 0x00, 60, 0x60]);
  const mus = Buffer.concat([Buffer.from("MUS\x1a", "latin1"),
    Buffer.from([score.length, 0, 18, 0, 1, 0, 0, 0, 1, 0, 0, 0, 19, 0]), score]);
  const name = path.join(work, "MIXED.DAT");
  fs.writeFileSync(name, Buffer.concat([Buffer.alloc(50, 7), smf, Buffer.alloc(9, 1), mus, fs.readFileSync(sample)]));
  const want = sngcut("--json", "--list", "--formats=all", name).trim().split("\n").map((line) => JSON.parse(line));
  const mixedOut = path.join(work, "mixed-out");
  sngcut("--midi", "--gm", "-q", "--formats=all", "-o", path.join(mixedOut, "MIXED.DAT"), name);
  const page = await openPage("");
  await page.$eval("#formats", (box) => box.click());
  await page.waitForFunction(() => document.documentElement.dataset.state !== "working", untilDone);
  await pick(page, [name]);
  const rows = await rowsOf(page);
  check(want.length >= 3 && rows.length === want.length && want[0].format === "mid" && want[1].format === "mus",
    `${rows.length} rows of every format, the command line lists ${want.map((song) => song.format)}`);
  want.forEach((song, i) => check(rows[i]?.position === song.position && rows[i]?.length === song.length,
    `formats row ${i}: ${JSON.stringify(rows[i])} against ${song.position}, ${song.length}`));
  const entries = await zipEntries(page);
  const files = filesBelow(mixedOut).sort();
  check(JSON.stringify(Object.keys(entries).sort()) === JSON.stringify(files),
    `the zip of every format holds ${Object.keys(entries).sort()}, the command line writes ${files}`);
  for (const file of files) {
    check(entries[file] === fs.readFileSync(path.join(mixedOut, file)).toString("hex"), `zip entry ${file} differs`);
  }
  await page.close();
}

// Picks added to the table, Clear, the zip's name and date, the version (table_checks.mjs).
{
  const page = await openPage("");
  const version = sngcut("--version").split("\n")[0];
  const counts = sources.map((source) => expected.filter((song) => song.source === source).length);
  await checkPicks(page, { downloaded, version, sources, counts, check });
  await page.close();
}

// An endless loop, played and rendered as --audio renders it (loop_checks.mjs).
{
  const name = path.join(work, "LOOP.DAT");
  fs.writeFileSync(name, endlessSong());
  const page = await openPage("");
  await pick(page, [name]);
  await checkEndless(page, { name, work, sngcut, downloaded, check });
  await page.close();
}

// A sparse file past 4 GiB, its songs before and after 2^32, read in the page's own slices.
{
  const big = path.join(work, "BIG.IMG");
  const song = fs.readFileSync(sample);
  const fd = fs.openSync(big, "w");
  for (const offset of [0x7ffffff0, 2 ** 32 + 7, 5 * 2 ** 30 - song.length]) fs.writeSync(fd, song, 0, song.length, offset);
  fs.closeSync(fd);
  const want = sngcut("--json", "--list", big).trim().split("\n").map((line) => JSON.parse(line));
  const page = await openPage("");
  await pick(page, [big]);
  const rows = await rowsOf(page);
  check(want.length === 12 && rows.length === want.length, `${rows.length} rows in the big file, the command line lists ${want.length}`);
  want.forEach((song, i) => check(rows[i]?.position === song.position && rows[i]?.length === song.length,
    `big file row ${i}: ${JSON.stringify(rows[i])} against ${song.position}, ${song.length}`));
  // Read again (with --all) and cancelled: the reading ends there, and says so.
  await page.$eval("#all", (box) => box.click());
  await page.waitForFunction(() => document.documentElement.dataset.state === "working", untilDone);
  await page.click("#cancel");
  await page.waitForFunction(() => document.documentElement.dataset.state === "done", untilDone);
  const cancelled = await page.$eval("#status", (line) => line.textContent);
  check(cancelled.startsWith("Cancelled: ") && (await rowsOf(page)).length <= want.length && await page.$eval("#cancel", (b) => b.offsetParent === null),
    `a cancelled reading: "${cancelled}"`);
  await page.$eval("#all", (box) => box.click()); // back as it was; the reading it starts is ended by the next
  // Gone before it is read again (with another minimum): a message names it, and nothing else
  // goes wrong.
  fs.rmSync(big);
  await page.$eval("#minimum", (input) => {
    input.value = "1";
    input.dispatchEvent(new Event("change"));
  });
  await page.waitForFunction(() => document.documentElement.dataset.state === "done", untilDone);
  const messages = await page.$eval("#messages", (list) => list.textContent);
  check(messages.includes("BIG.IMG: can't be read"), `the message for a file that is gone: "${messages}"`);
  check((await rowsOf(page)).length === 0, "a file that can't be read lists no songs");
  // The table says so where its songs were, with the reader's reason.
  const unreadable = await page.$$eval("[data-unreadable]", (found) => found.map((row) => [row.dataset.unreadable, row.textContent]));
  check(unreadable.length === 1 && unreadable[0][0] === "BIG.IMG" && /can't be read: \w+Error: ./.test(unreadable[0][1]),
    `the table's row for a file that is gone: ${JSON.stringify(unreadable)}`);
  await page.close();
}

// Hundreds of small files picked at once, one song in each: every one listed, each with its own
// file's name, read by the one core the page's scan keeps.
{
  const many = path.join(work, "many");
  fs.mkdirSync(many);
  const [first] = expected;
  const song = fs.readFileSync(sample).subarray(first.form_offset, first.form_offset + 8 + first.form_length);
  const names = Array.from({ length: 400 }, (_, i) => `S${String(i).padStart(3, "0")}.DAT`);
  for (const name of names) fs.writeFileSync(path.join(many, name), Buffer.concat([Buffer.alloc(20, 7), song, Buffer.alloc(7)]));
  const page = await openPage("");
  await pick(page, names.map((name) => path.join(many, name)));
  const rows = await rowsOf(page);
  check(rows.length === names.length, `${rows.length} rows for ${names.length} files of one song each`);
  check(rows.every((row, i) => row.source === names[i] && row.position === 20 + first.position - first.form_offset),
    "each small file's song is listed under its name, at its position");
  // Each file's songs under a header row of its own that counts them.
  const groups = await page.$$eval("[data-group]", (rows) => rows.map((row) => [row.dataset.group, row.textContent, row.nextElementSibling?.dataset.source]));
  check(groups.length === names.length && groups.every(([group, text, next], i) => group === names[i] && text === `${names[i]}: 1 song` && next === names[i]),
    `a header row for each file: ${JSON.stringify(groups.slice(0, 3))}`);
  // The pictures are drawn as their rows come into view, not the rows far below.
  await page.waitForFunction(() => document.querySelector("[data-song] [data-roll]").dataset.drawn, { timeout: 60_000, polling: 100 });
  const lastDrawn = await page.$eval("[data-song]:last-child [data-roll]", (canvas) => canvas.dataset.drawn ?? "");
  check(lastDrawn === "", "the last of 400 rows' picture is not drawn before it is scrolled to");
  await page.$eval("[data-song]:last-child", (row) => row.scrollIntoView());
  await page.waitForFunction(() => document.querySelector("[data-song]:last-child [data-roll]").dataset.drawn, { timeout: 60_000, polling: 100 });
  await page.close();
}

// A song whose FORM length claims almost 4 GiB, which its (sparse) file holds, beside the sample's
// songs: the zip holds the others, byte for byte, and the page names the one left out.
{
  const huge = path.join(work, "HUGE.IMG");
  const bytes = fs.readFileSync(sample);
  const claim = Buffer.concat([Buffer.from("FORM"), Buffer.from([0xff, 0xff, 0xff, 0xf0]), Buffer.from("XMIDTIMB")]);
  fs.writeFileSync(huge, Buffer.concat([bytes, claim]));
  fs.truncateSync(huge, bytes.length + 8 + 0xfffffff0);
  const hugeSongs = sngcut("--json", "--list", huge).trim().split("\n").map((line) => JSON.parse(line));
  const page = await openPage("");
  await pick(page, [sources[0], huge]);
  check((await rowsOf(page)).length === 2 * hugeSongs.length - 1, "the sample's songs and the huge one are listed");
  const entries = await zipEntries(page);
  const want = expectedFiles.filter((name) => name.startsWith("GAME.DAT/"));
  const hugeNames = want.map((name) => name.replace("GAME.DAT/GAME", "HUGE.IMG/HUGE"));
  check(JSON.stringify(Object.keys(entries).sort()) === JSON.stringify([...want, ...hugeNames].sort()),
    `the zip beside a 4 GiB song holds ${Object.keys(entries).sort()}`);
  want.forEach((name, i) => check(entries[hugeNames[i]] === entries[name], `${hugeNames[i]} differs from ${name}`));
  const left = `HUGE.IMG/HUGE${String(hugeSongs.length - 1).padStart(3, "0")}.xmi: left out of the zip`;
  const messages = await messagesOf(page);
  check(messages.some((text) => text.startsWith(left)), `no message says "${left}": ${messages.join(" | ")}`);
  await page.close();
  fs.rmSync(huge);
}

// Picked names that would climb out of the folder the zip is unpacked into (a backslash, "..", a
// leading "/") are left out of it, each named; the songs of the others are all in it. The zip's
// paths are checked by the library's rule for an archive's members, through the page's binding
// (its cases are tests/archive_rules/archive_member_path_test.cpp's).
{
  const page = await openPage("");
  const sampleBytes = fs.readFileSync(sample).toString("base64");
  await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    for (const name of ["..\\..\\..\\evil.DAT", "../../up.DAT", "/abs.DAT", "GAME.DAT"]) transfer.items.add(new File([bytes], name));
    document.querySelector("#drop").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
  }, sampleBytes);
  await page.waitForFunction(() => document.querySelectorAll("[data-song]").length === 16 && document.documentElement.dataset.state === "done", untilDone);
  const names = Object.keys(await zipEntries(page)).sort();
  const want = expectedFiles.filter((name) => name.startsWith("GAME.DAT/"));
  check(JSON.stringify(names) === JSON.stringify(want), `the zip of climbing names holds ${names}`);
  const messages = await messagesOf(page);
  for (const [source, reason] of [["..\\..\\..\\evil.DAT", "has a backslash in its path"], ["../../up.DAT", "has '..' in its path"], ["/abs.DAT", "has an absolute path"]]) {
    check(messages.some((text) => text.startsWith(`${source}/`) && text.endsWith(`it ${reason}`)),
      `no message leaves out ${source}'s songs: ${messages.join(" | ")}`);
  }
  await page.close();
}

// What a reading says: the files it read, the songs under the minimum (reading_checks.mjs).
await checkReadingSummary({ openPage, pick, messagesOf, check, work, sample, native });

await adlibChecks({ openPage, pick, downloaded, messagesOf, check, work, sngcut });

await harness.finish("the page matches the command line");
