// Times the page against the command line: a 5 GiB sparse file with the sample three times in it
// (songs past 2^32) picked in the page, from the pick to data-state=done, against `sngcut -T1
// --list` of the same file; and the table of a 100 MiB file of songs back to back, as the time
// it adds over a 100 MiB file with no songs; and 300 copies of the sample picked at once against
// one file of their bytes back to back (what a file costs beside its bytes). Page and command
// line take turns round by round, so
// that the other work of a shared machine weighs on both alike; each figure is the median.
//
// usage: node bench/page_speed.mjs [ROUNDS] [SITE...]   (5 rounds unless told)
// after `cmake --workflow --preset web` and the default preset's build. SITEs are other builds
// of the page (copies of build/web/site) to time in the same rounds, each after the last, to
// compare a change with what came before it. SONG_BYTES sets the length of the songs in the
// 100 MiB file (16384 unless told). CASES=many times only the 300 files. Files go to
// build/page-speed/. The browser and the sites' server are the page tests'
// (tests/web/page_harness.mjs).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { startBrowser } from "../tests/web/page_harness.mjs";

const root = path.dirname(path.dirname(new URL(import.meta.url).pathname));
const sites = [path.join(root, "build/web/site"), ...process.argv.slice(3).map((s) => path.resolve(s))];
const native = path.join(root, "build/default/sngcut");
const makeSample = path.join(root, "build/default/tests/make_sample");
const work = path.join(root, "build/page-speed");
const rounds = Number(process.argv[2]) || 5;
const songBytes = Number(process.env.SONG_BYTES) || 16384;
if (!fs.existsSync(makeSample)) throw new Error(`${makeSample} is missing: build the default preset`);
const harness = await startBrowser(path.join(work, "browser"), { sites, npm: path.join(root, "build/web/npm/node_modules"), native });

const sample = path.join(work, "GAME.DAT");
execFileSync(makeSample, [sample]);
const big = path.join(work, "big5.img");
{
  const song = fs.readFileSync(sample);
  const fd = fs.openSync(big, "w");
  fs.ftruncateSync(fd, 5 * 2 ** 30);
  for (const offset of [0x7ffffff0, 2 ** 32 + 7, 5 * 2 ** 30 - song.length]) fs.writeSync(fd, song, 0, song.length, offset);
  fs.closeSync(fd);
}
const songs = path.join(work, "songs-100m.bin");
execFileSync(makeSample, [songs, "100", String(songBytes)]);
const empty = path.join(work, "empty-100m.bin");
fs.writeFileSync(empty, Buffer.alloc(0));
fs.truncateSync(empty, fs.statSync(songs).size);
const songCount = execFileSync(native, ["--list", songs], { encoding: "utf8" }).trim().split("\n").length;

const manyFolder = path.join(work, "many");
fs.mkdirSync(manyFolder, { recursive: true });
const many = Array.from({ length: 300 }, (_, i) => path.join(manyFolder, `S${String(i).padStart(3, "0")}.DAT`));
for (const file of many) fs.copyFileSync(sample, file);
const joined = path.join(work, "joined-300.bin");
fs.writeFileSync(joined, Buffer.concat(many.map(() => fs.readFileSync(sample))));
const manyCount = execFileSync(native, ["--list", joined], { encoding: "utf8" }).trim().split("\n").length;
const onlyMany = process.env.CASES === "many";

// The CPU seconds Chromium's processes have taken so far, from /proc: what the page costs the
// machine beside its wall time. A renderer gone with its page takes its figure with it, so this
// is read while the page is open.
function chromiumCpuSeconds() {
  let ticks = 0;
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      if (!/\((chromium|chrome)[^)]*\)/.test(stat)) continue;
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]); // utime, stime
    } catch {
      // gone since the listing
    }
  }
  return ticks / 100; // USER_HZ
}

// This process's children's CPU seconds, those it has waited for: the native runs'.
function childCpuSeconds() {
  const stat = fs.readFileSync("/proc/self/stat", "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[13]) + Number(fields[14])) / 100; // cutime, cstime
}

// Seconds from the pick to data-state=done and the frame after it drawn; the rows it shows.
async function pageTime(files, site = 0) {
  const page = await harness.openPage("", site);
  const input = await page.$("input[type=file]");
  const cpuBefore = chromiumCpuSeconds();
  const start = performance.now();
  await input.uploadFile(...[files].flat());
  await page.waitForFunction(() => document.documentElement.dataset.state === "done", { timeout: 0, polling: "mutation" });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  const seconds = (performance.now() - start) / 1000;
  const cpu = chromiumCpuSeconds() - cpuBefore;
  const rows = await page.$$eval("[data-song]", (found) => found.length);
  await page.close();
  return { seconds, rows, cpu };
}

// Seconds and CPU seconds of `sngcut -T1 --list FILE`.
function nativeTime(file) {
  const cpuBefore = childCpuSeconds();
  const start = performance.now();
  execFileSync(native, ["-T1", "--list", file], { stdio: "ignore" });
  return { seconds: (performance.now() - start) / 1000, cpu: childCpuSeconds() - cpuBefore };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// The machine's load and the share of its CPU time the host took for others (steal), which
// weighs on the page's many threads more than on one native thread.
function cpuTimes() {
  const [, ...fields] = fs.readFileSync("/proc/stat", "utf8").split("\n")[0].trim().split(/\s+/);
  return fields.map(Number);
}
const load = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ")[0];
const startTimes = cpuTimes();
const startLoad = load();
const times = sites.map(() => ({ page: [], pageCpu: [], songs: [], empty: [], many: [], joined: [] }));
const nativeTimes = [];
const nativeCpu = [];
nativeTime(big); // the holes' pages once into the cache
for (let round = 0; round < rounds; ++round) {
  const line = [];
  for (const [site, mine] of times.entries()) {
    const files = await pageTime(many, site);
    if (files.rows !== manyCount) throw new Error(`the page lists ${files.rows} songs in ${many.length} files, not ${manyCount}`);
    mine.many.push(files.seconds);
    mine.joined.push((await pageTime(joined, site)).seconds);
    if (onlyMany) {
      line.push(`${sites.length > 1 ? `site ${site}: ` : ""}300 files ${files.seconds.toFixed(2)} s, one file ${mine.joined[round].toFixed(2)} s`);
      continue;
    }
    const read = await pageTime(big, site);
    if (read.rows !== 12) throw new Error(`the page lists ${read.rows} songs in ${big}, not 12`);
    mine.page.push(read.seconds);
    mine.pageCpu.push(read.cpu);
    if (site === 0) {
      const run = nativeTime(big);
      nativeTimes.push(run.seconds);
      nativeCpu.push(run.cpu);
    }
    const table = await pageTime(songs, site);
    if (table.rows !== songCount) throw new Error(`the page lists ${table.rows} songs, the command line ${songCount}`);
    mine.songs.push(table.seconds);
    mine.empty.push((await pageTime(empty, site)).seconds);
    const last = (name) => mine[name][round].toFixed(2);
    line.push(`${sites.length > 1 ? `site ${site}: ` : ""}page ${last("page")} s, ` +
      `songs ${last("songs")} s, no songs ${last("empty")} s`);
  }
  console.log(`round ${round + 1}: ${onlyMany ? "" : `native ${nativeTimes[round].toFixed(2)} s; `}${line.join("; ")}`);
}
await harness.close();
const spent = cpuTimes().map((value, i) => value - startTimes[i]);
const steal = (100 * (spent[7] ?? 0)) / spent.reduce((sum, value) => sum + value, 0);
console.log(`load ${startLoad} -> ${load()}, steal ${steal.toFixed(1)} % of the CPU time`);

const nat = median(nativeTimes);
for (const [site, mine] of times.entries()) {
  const page = median(mine.page);
  const table = median(mine.songs.map((s, i) => s - mine.empty[i]));
  if (sites.length > 1) console.log(`site ${site}: ${sites[site]}`);
  console.log(`${many.length} files of ${fs.statSync(sample).size} bytes: ${median(mine.many).toFixed(2)} s, ` +
    `one file of their bytes ${median(mine.joined).toFixed(2)} s: ${(median(mine.many) / median(mine.joined)).toFixed(1)} x`);
  if (onlyMany) continue;
  console.log(`5 GiB sparse file: page ${page.toFixed(2)} s, sngcut -T1 --list ${nat.toFixed(2)} s: ` +
    `${(page / nat).toFixed(1)} x (median of ${rounds}); CPU time: the page's ` +
    `${median(mine.pageCpu).toFixed(2)} s, sngcut's ${median(nativeCpu).toFixed(2)} s`);
  console.log(`100 MiB of ${songCount} songs of ${songBytes} bytes: ${median(mine.songs).toFixed(2)} s, ` +
    `the table ${table.toFixed(2)} s over a file of no songs (${median(mine.empty).toFixed(2)} s)`);
}
