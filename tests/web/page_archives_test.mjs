// The page's archives against the command line. A folder of the sample, files made from it
// (behind other bytes, gzip-compressed, in a stored ZIP, under a path past tar's 100 bytes, with
// a Latin-1 name) packed by zip, by tar and gzip, by xorriso (Rock Ridge's names, and Joliet's
// only) and by Python's zipfile as a ZIP64, beside a .gz, a ZIP of 223 bytes, ZIPs nested five deep and a file
// without songs: the table against `sngcut --json --list` of the same files (each member a
// source ARCHIVE/MEMBER with the same archive, member, positions, lengths and durations), in
// slices of 97 bytes and in the page's own; the zip of the songs against `sngcut --midi --gm -o`
// byte for byte, under the same ARCHIVE/MEMBER/ paths; the archive nested too deep named, the
// file without songs in the one line that sums them up. Then a sparse ZIP64 of 5 GiB (songs past
// 2^32, a member past 4 GiB); a damaged and an encrypted member named, the others listed; a
// member whose name holds a zero byte refused and named; a 7z,
// which the page doesn't read, named in the table with why, not said to hold no songs. Then the
// formats' edges and damage (archive_edge_checks.mjs).
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import zlib from "node:zlib";
import path from "node:path";
import { archiveEdgeChecks } from "./archive_edge_checks.mjs";
import { check, env, filesBelow, messagesOf, native, onPath, pick, rowsOf, sample, skip, startBrowser, zipEntries } from "./page_harness.mjs";

const testDir = `${env.SNGCUT_TEST_DIR}-archives`;
const harness = await startBrowser(testDir);
const work = path.join(testDir, "work");
const tree = path.join(work, "tree");
fs.mkdirSync(path.join(tree, "SOUND"), { recursive: true });
const missing = ["zip", "tar", "gzip", "xorriso"].filter((tool) => !onPath(tool));
if (missing.length > 0) skip(`${missing.join(", ")} missing: the archives can't be made`);
const run = (tool, args, cwd = work) => execFileSync(tool, args, { cwd, stdio: ["ignore", "pipe", "pipe"] });

// The tree packed: the sample, the sample behind 500 other bytes, the sample gzip-compressed,
// a stored ZIP of the sample, and a file without songs.
const bytes = fs.readFileSync(sample);
let seed = 99;
const random = (n) => Buffer.from(Array.from({ length: n }, () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 16) & 0xff));
fs.copyFileSync(sample, path.join(tree, "GAME.DAT"));
fs.writeFileSync(path.join(tree, "SOUND/MUSIC.XMI"), Buffer.concat([random(500), bytes, random(100)]));
fs.writeFileSync(path.join(tree, "SOUND/TUNE.XMI.gz"), run("gzip", ["-c", sample]));
fs.writeFileSync(path.join(tree, "README.TXT"), "no songs here\n");
// A path past tar's 100 bytes, and a name in Latin-1, no UTF-8 (written caf%E9.DAT).
const deep = path.join(tree, "SOUND", "a_folder_name_of_fifty_letters_abcdefghijklmnopqrs", "and_another_one_of_fifty_letters_abcdefghijklmnopq");
fs.mkdirSync(deep, { recursive: true });
fs.copyFileSync(sample, path.join(deep, "long_music_file_name.xmi"));
fs.copyFileSync(sample, Buffer.concat([Buffer.from(`${tree}/caf`), Buffer.from([0xe9]), Buffer.from(".DAT")]));
run("zip", ["-q", "-0", "INNER.ZIP", "GAME.DAT"], tree);
run("zip", ["-q", "-r", "../GAME.ZIP", "."], tree);
run("tar", ["czf", "GAME.TGZ", "-C", "tree", "."]);
run("xorriso", ["-as", "mkisofs", "-R", "-o", "GAME.ISO", "tree"]);
run("xorriso", ["-outdev", "GAMEJ.ISO", "-rockridge", "off", "-joliet", "on", "-map", "tree", "/"]); // Joliet's names
fs.writeFileSync(path.join(work, "DISK.IMG.gz"), run("gzip", ["-c", path.join(tree, "SOUND/MUSIC.XMI")]));
// ZIPs five deep: the fourth's songs are read, the fifth is one too many.
fs.mkdirSync(path.join(work, "deep"));
fs.copyFileSync(sample, path.join(work, "deep/GAME.DAT"));
let inner = "GAME.DAT";
for (let level = 5; level >= 1; --level) {
  run("zip", ["-q", `L${level}.ZIP`, inner, ...(level === 4 ? ["GAME.DAT"] : [])], path.join(work, "deep"));
  inner = `L${level}.ZIP`;
}
fs.copyFileSync(path.join(work, "deep/L1.ZIP"), path.join(work, "DEEP.ZIP"));
// A ZIP64: Python's zipfile told that 1,000 bytes is the most a plain ZIP holds writes the
// ZIP64 fields and end records a ZIP of several GiB has.
run("python3", ["-c", "import sys,zipfile\nzipfile.ZIP64_LIMIT=1000\nwith zipfile.ZipFile('Z64.ZIP','w',zipfile.ZIP_DEFLATED) as z:\n for n in sys.argv[1:]: z.write('tree/'+n,n)",
  "GAME.DAT", "SOUND/MUSIC.XMI", "INNER.ZIP"]);
// A ZIP of a few slices of 97 bytes, one song in it: read whole through the readers.
fs.mkdirSync(path.join(work, "tiny"));
fs.writeFileSync(path.join(work, "tiny/S.DAT"), bytes.subarray(713, 713 + 63));
run("zip", ["-q", "-0", "../TINY.ZIP", "S.DAT"], path.join(work, "tiny"));
// In the order the page reads them, that of their names.
const names = ["DEEP.ZIP", "DISK.IMG.gz", "EMPTY.BIN", "GAME.ISO", "GAME.TGZ", "GAME.ZIP", "GAMEJ.ISO", "TINY.ZIP", "Z64.ZIP"];
const archives = names.map((name) => path.join(work, name));
fs.writeFileSync(path.join(work, "EMPTY.BIN"), random(5000));

// The command line ends with status 1 over the archive nested too deep: its output is still all.
const sngcut = (...args) => spawnSync(native, args, { cwd: work, encoding: "utf8" });
const listed = sngcut("--json", "--list", ...names);
const expected = listed.stdout.trim().split("\n").map((line) => JSON.parse(line));
const outDir = path.join(work, "out");
sngcut("--midi", "--gm", "-q", "-o", outDir, ...names);
const expectedFiles = filesBelow(outDir).sort();

// Read 97 bytes at a time, members' edges and songs' crossing slices; then in the page's own
// slices, each small archive read once and its members cut from its bytes.
for (const query of ["?slice=97", ""]) {
  const page = await harness.openPage(query);
  await pick(page, archives);
  const rows = await rowsOf(page);
  check(expected.length > 40 && rows.length === expected.length, `${rows.length} rows from the archives, the command line lists ${expected.length} songs`);
  expected.forEach((song, i) => {
    const row = rows[i] || {};
    const same = row.source === song.source && row.archive === song.archive && row.member === song.member &&
      row.position === song.position && row.length === song.length && row.duration === song.duration;
    check(same, `archive row ${i} (${query}): ${JSON.stringify(row)} against ${JSON.stringify(song)}`);
  });
  const messages = await messagesOf(page);
  check(messages.some((text) => text.startsWith("DEEP.ZIP/L2.ZIP/L3.ZIP/L4.ZIP/L5.ZIP: an archive nested more than 4 deep")),
    `no message names the archive nested too deep: ${messages.join(" | ")}`);
  const empty = await page.$$eval("[data-empty] li", (items) => items.map((item) => item.textContent));
  check(JSON.stringify(empty) === JSON.stringify(["EMPTY.BIN"]), `the files without songs: ${JSON.stringify(empty)}`);
  check(!messages.some((text) => /no songs/.test(text)), `a message says "no songs": ${messages.join(" | ")}`);

  // The zip: the songs of every member under ARCHIVE/MEMBER/, as the command line writes them.
  const entries = await zipEntries(page, harness.downloads, work);
  check(JSON.stringify(Object.keys(entries).sort()) === JSON.stringify(expectedFiles),
    `the zip of the archives holds ${Object.keys(entries).sort()}, the command line writes ${expectedFiles}`);
  for (const name of expectedFiles) {
    check(entries[name] === fs.readFileSync(path.join(outDir, name)).toString("hex"), `zip entry ${name} differs`);
  }
  await page.close();
}

// A ZIP64 of 5 GiB (sparse): a stored member with the sample at three places, songs past 2^32,
// and a member after it, past 4 GiB, found through the central directory's ZIP64 fields.
{
  const big = path.join(work, "BIG.ZIP");
  const size = 5 * 2 ** 30;
  const places = [0x7ffffff0, 2 ** 32 + 7, size - bytes.length];
  let crc = 0;
  const zeros = Buffer.alloc(1 << 24);
  for (let at = 0, next = 0; at < size; ++next) {
    const until = places[next] ?? size;
    for (; at < until; at += Math.min(zeros.length, until - at)) crc = zlib.crc32(zeros.subarray(0, Math.min(zeros.length, until - at)), crc);
    if (next < places.length) {
      crc = zlib.crc32(bytes, crc);
      at += bytes.length;
    }
  }
  const u16 = (n) => { const b = Buffer.alloc(2); b.writeUInt16LE(n); return b; };
  const u32 = (n) => { const b = Buffer.alloc(4); b.writeUInt32LE(n); return b; };
  const u64 = (n) => { const b = Buffer.alloc(8); b.writeBigUInt64LE(BigInt(n)); return b; };
  const header = (name, length, sum, wide) => Buffer.concat([u32(0x04034b50), u16(45), u16(0), u16(0), u16(0), u16(0x21), u32(sum),
    u32(wide ? 0xffffffff : length), u32(wide ? 0xffffffff : length), u16(name.length), u16(wide ? 20 : 0), Buffer.from(name),
    ...(wide ? [u16(1), u16(16), u64(length), u64(length)] : [])]);
  const central = (name, length, sum, offset) => Buffer.concat([u32(0x02014b50), u16(45), u16(45), u16(0), u16(0), u16(0), u16(0x21),
    u32(sum), u32(0xffffffff), u32(0xffffffff), u16(name.length), u16(28), u16(0), u16(0), u16(0), u32(0), u32(0xffffffff),
    Buffer.from(name), u16(1), u16(24), u64(length), u64(length), u64(offset)]);
  const first = header("BIG.IMG", size, crc, true);
  const secondAt = first.length + size;
  const second = Buffer.concat([header("GAME.DAT", bytes.length, zlib.crc32(bytes), false), bytes]);
  const directory = Buffer.concat([central("BIG.IMG", size, crc, 0), central("GAME.DAT", bytes.length, zlib.crc32(bytes), secondAt)]);
  const directoryAt = secondAt + second.length;
  const endAt = directoryAt + directory.length;
  const end = Buffer.concat([u32(0x06064b50), u64(44), u16(45), u16(45), u32(0), u32(0), u64(2), u64(2), u64(directory.length), u64(directoryAt),
    u32(0x07064b50), u32(0), u64(endAt), u32(1),
    u32(0x06054b50), u16(0), u16(0), u16(0xffff), u16(0xffff), u32(0xffffffff), u32(0xffffffff), u16(0)]);
  const fd = fs.openSync(big, "w");
  fs.writeSync(fd, first, 0, first.length, 0);
  for (const place of places) fs.writeSync(fd, bytes, 0, bytes.length, first.length + place);
  fs.writeSync(fd, Buffer.concat([second, directory, end]), 0, second.length + directory.length + end.length, secondAt);
  fs.closeSync(fd);
  const want = sngcut("--json", "--list", "BIG.ZIP").stdout.trim().split("\n").map((line) => JSON.parse(line));
  const page = await harness.openPage("");
  await pick(page, [big]);
  const rows = await rowsOf(page);
  check(want.length === 16 && rows.length === want.length, `${rows.length} rows in the 5 GiB ZIP, the command line lists ${want.length}`);
  want.forEach((song, i) => check(rows[i]?.member === song.member && rows[i]?.position === song.position && rows[i]?.length === song.length,
    `5 GiB ZIP row ${i}: ${JSON.stringify(rows[i])} against ${song.member} ${song.position}, ${song.length}`));
  await page.close();
  fs.rmSync(big);
}

// A damaged member (its deflated bytes overwritten) and an encrypted one: each named, with
// why, and the other members' songs listed as the command line lists them.
{
  const folder = path.join(work, "damaged");
  fs.mkdirSync(folder);
  fs.copyFileSync(sample, path.join(folder, "GAME.DAT"));
  fs.writeFileSync(path.join(folder, "MUSIC.XMI"), Buffer.concat([bytes, bytes, bytes]));
  run("zip", ["-q", "BAD.ZIP", "GAME.DAT", "MUSIC.XMI"], folder);
  run("zip", ["-q", "-P", "secret", "LOCKED.ZIP", "GAME.DAT"], folder);
  fs.copyFileSync(sample, path.join(folder, "OPEN.DAT"));
  run("zip", ["-q", "LOCKED.ZIP", "OPEN.DAT"], folder);
  const bad = fs.readFileSync(path.join(folder, "BAD.ZIP"));
  const music = bad.indexOf("MUSIC.XMI") + "MUSIC.XMI".length; // its local header's name
  bad.fill(0xff, music + 1500, music + 1700);
  fs.writeFileSync(path.join(folder, "BAD.ZIP"), bad);
  const want = spawnSync(native, ["--json", "--list", "BAD.ZIP", "LOCKED.ZIP"], { cwd: folder, encoding: "utf8" })
    .stdout.trim().split("\n").map((line) => JSON.parse(line)).filter((song) => !song.source.endsWith("MUSIC.XMI"));
  const page = await harness.openPage("");
  await pick(page, ["BAD.ZIP", "LOCKED.ZIP"].map((name) => path.join(folder, name)));
  const rows = (await rowsOf(page)).filter((row) => !row.source.endsWith("MUSIC.XMI"));
  check(want.length === 8 && JSON.stringify(rows.map((row) => [row.source, row.position])) === JSON.stringify(want.map((song) => [song.source, song.position])),
    `the undamaged members' rows: ${JSON.stringify(rows)}`);
  const messages = await messagesOf(page);
  check(messages.some((text) => text.startsWith("BAD.ZIP/MUSIC.XMI: ") && text.endsWith("its songs may be damaged")),
    `no message names the damaged member: ${messages.join(" | ")}`);
  check(messages.includes("LOCKED.ZIP/GAME.DAT: it is encrypted; passed over"), `no message names the encrypted member: ${messages.join(" | ")}`);
  await page.close();
}

// A member whose stored name holds a zero byte (a ZIP's name has its length, not an end), made
// by zip and its name's byte put to zero: its name and path taken whole by the core's rules, so
// refused and named, never searched as "A" (the name cut at the zero); the other member read.
{
  const folder = path.join(work, "zero");
  fs.mkdirSync(folder);
  fs.copyFileSync(sample, path.join(folder, "A_B.DAT"));
  fs.copyFileSync(sample, path.join(folder, "GAME.DAT"));
  run("zip", ["-q", "ZERO.ZIP", "A_B.DAT", "GAME.DAT"], folder);
  const zip = fs.readFileSync(path.join(folder, "ZERO.ZIP"));
  for (let at = zip.indexOf("A_B.DAT"); at >= 0; at = zip.indexOf("A_B.DAT", at + 1)) zip[at + 1] = 0;
  fs.writeFileSync(path.join(folder, "ZERO.ZIP"), zip);
  const want = sngcut("--list", sample).stdout.trim().split("\n").length;
  const page = await harness.openPage("");
  await pick(page, [path.join(folder, "ZERO.ZIP")]);
  const rows = await rowsOf(page);
  check(rows.length === want && rows.every((row) => row.source === "ZERO.ZIP/GAME.DAT"),
    `the rows of a ZIP with a zero byte in a name: ${JSON.stringify(rows.map((row) => row.source))}`);
  const messages = await messagesOf(page);
  check(messages.includes("ZERO.ZIP/A\0B.DAT: it has a zero byte in its path; passed over"),
    `no message names the member with a zero byte in its name: ${JSON.stringify(messages)}`);
  await page.close();
}

// A 7z, which the page can't read: its row in the table says so, and why.
if (onPath("7z")) {
  run("7z", ["a", "-bso0", "-bsp0", "GAME.7Z", sample]);
  const page = await harness.openPage("");
  await pick(page, [path.join(work, "GAME.7Z")]);
  const unreadable = await page.$$eval("[data-unreadable]", (found) => found.map((row) => [row.dataset.unreadable, row.textContent]));
  check(unreadable.length === 1 && unreadable[0][0] === "GAME.7Z" && /can't be read: a 7z archive/.test(unreadable[0][1]),
    `the table's row for a 7z: ${JSON.stringify(unreadable)}`);
  check((await page.$$("[data-empty]")).length === 0, "a 7z is said to hold no songs");
  await page.close();
} else if (env.CI === "true") check(false, "no 7z to make an archive the page can't read");
else console.log("SKIP: no 7z: the archive the page can't read is not tried");

// The edges of the formats, and damage (archive_edge_checks.mjs).
await archiveEdgeChecks({ harness, work, sample, run, random, native, check, pick, rowsOf, messagesOf, zipEntries });

await harness.finish("the page reads archives as the command line does");
