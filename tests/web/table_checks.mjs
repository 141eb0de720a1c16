// The page test's checks of the table's order and of picking: a column's header sorts the rows
// (and the player follows that order), the filter box hides the other files' rows; files picked
// later are added to the table, Clear empties it; the zip is named after what was picked and
// dated now; the page shows the command line's version.

const until = { timeout: 60_000, polling: 100 };
const order = (page) =>
  page.$$eval("[data-song]", (rows) => rows.filter((row) => !row.hidden).map((row) => ({
    song: row.dataset.song, source: row.dataset.source, duration: Number(row.dataset.duration),
  })));

export async function checkTableOrder(page, check) {
  const before = await order(page);
  await page.click("[data-sort=duration]");
  let rows = await order(page);
  check(rows.length === before.length && rows.every((row, i) => i === 0 || rows[i - 1].duration <= row.duration),
    `sorted by duration: ${rows.map((row) => row.duration).join(" ")}`);
  check(await page.$eval("[data-sort=duration]", (b) => b.closest("th").getAttribute("aria-sort")) === "ascending", "the sorted column is marked ascending");
  await page.click("[data-sort=duration]");
  rows = await order(page);
  check(rows.every((row, i) => i === 0 || rows[i - 1].duration >= row.duration), "pressed again, sorted the other way");

  // The player's next song is the next row as sorted, not as read.
  await page.click(`[data-song="${rows[0].song}"] [data-play]`);
  await page.waitForFunction((id) => document.querySelector("[data-now-playing]").dataset.nowPlaying === id, until, rows[0].song);
  await page.click("[data-next]");
  await page.waitForFunction((id) => document.querySelector("[data-now-playing]").dataset.nowPlaying === id, until, rows[1].song);
  await page.click("[data-stop]");

  // The filter: only the rows of the files whose names hold it, all again when it is emptied.
  const filterBy = (text) => page.$eval("#filter", (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event("input"));
  }, text);
  await filterBy("made");
  rows = await order(page);
  const made = before.filter((row) => row.source === "MADE.BIN").length;
  check(made > 0 && rows.length === made && rows.every((row) => row.source === "MADE.BIN"), `filtered by "made": ${rows.map((row) => row.song)}`);
  await filterBy("");
  await page.click("[data-sort=file]");
  rows = await order(page);
  check(JSON.stringify(rows.map((row) => row.song)) === JSON.stringify(before.map((row) => row.song)),
    "sorted by file, every row back in the order read");
}

// Picks the files and waits, a minute at most, for the table to hold `rows` songs and be done.
async function pick(page, files, rows) {
  await (await page.$("input[type=file]")).uploadFile(...files);
  await page.waitForFunction((count) => document.documentElement.dataset.state === "done" &&
    document.querySelectorAll("[data-song]").length === count, until, rows);
}

// `downloaded(page, selector)`, `version` as `sngcut --version` gives it, `counts` the songs of
// each of `sources`.
export async function checkPicks(page, { downloaded, version, sources, counts, check }) {
  const shown = await page.$eval("#version", (element) => element.textContent);
  check(await page.$eval("#cancel", (button) => button.offsetParent === null), "no Cancel before a reading");
  check(`sngcut ${shown}` === version, `the page's version "${shown}", the command line's "${version}"`);
  await pick(page, [sources[0]], counts[0]);
  const first = await page.$$eval("[data-song]", (rows) => rows.length);
  const zip = await downloaded(page, "[data-download=zip]");
  check(zip.name === "GAME.zip", `the zip of GAME.DAT is named ${zip.name}`);
  // The first entry's DOS date (local header bytes 12–13) is today's.
  const date = zip.bytes.length > 14 ? zip.bytes.readUInt16LE(12) : 0;
  const today = new Date();
  check((date >> 9) + 1980 === today.getFullYear() && ((date >> 5) & 15) === today.getMonth() + 1 && (date & 31) === today.getDate(),
    `the zip's entries are dated ${(date >> 9) + 1980}-${(date >> 5) & 15}-${date & 31}, not today`);
  await pick(page, [sources[1]], counts[0] + counts[1]);
  const both = await page.$$eval("[data-song]", (rows) => [...new Set(rows.map((row) => row.dataset.source))]);
  check(first > 0 && both.join() === "GAME.DAT,MADE.BIN", `a second pick adds to the table: ${both}`);
  await page.click("#clear");
  await page.waitForFunction(() => document.documentElement.dataset.state === "idle", until);
  check(await page.$$eval("[data-song]", (rows) => rows.length) === 0, "Clear empties the table");
}
