// What the page's tests and its benchmark share: skipping where Chromium, puppeteer-core or the
// native sngcut is missing (status 77, a failure under CI=true), the checks, the site (or several
// builds of it, to be timed side by side) served over HTTP, a page opened with no request let out
// of its origin, files picked, the table's rows, the messages, a download and the zip's entries
// (read by Python's zipfile).
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

export const env = process.env;
export const site = env.SNGCUT_SITE;
export const native = env.SNGCUT_NATIVE;
export const sample = env.SNGCUT_SAMPLE;

export function skip(why) {
  if (env.CI === "true") {
    console.error(`FAIL: ${why} (CI=true)`);
    process.exit(1);
  }
  console.log(`SKIP: ${why}`);
  process.exit(77);
}

export function onPath(name) {
  for (const folder of (env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(folder, name);
    if (folder && fs.existsSync(candidate)) return candidate;
  }
  return null;
}

let failures = 0;
export function check(ok, what) {
  if (!ok) {
    ++failures;
    console.error(`FAILED: ${what}`);
  }
}

// The end of a test: status 1 where a check failed, else `passed` said.
export function endChecks(passed) {
  if (failures > 0) {
    console.error(`${failures} checks failed`);
    process.exit(1);
  }
  console.log(passed);
}

const types = {
  ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".sf2": "application/octet-stream", ".txt": "text/plain",
};

// Site N of `sites` served under /N/ on a port of its own.
async function serve(sites) {
  const server = http.createServer((request, response) => {
    const [, number, ...rest] = decodeURIComponent(new URL(request.url, "http://x").pathname).split("/");
    const root = sites[Number(number)] ?? "/nonexistent";
    const name = rest.join("/");
    const file = path.join(root, name === "" ? "index.html" : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return response.writeHead(404).end();
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return server;
}

// The page in a headless Chromium of its own, the site served on a port of its own; files it
// downloads go to `downloads`. `sites`: the builds of the page to serve (SNGCUT_SITE's unless
// told), `npm` where puppeteer-core is installed, `native` the sngcut the page is compared with,
// `args` Chromium's beside the harness's own.
export async function startBrowser(testDir, { sites = [site], npm = env.SNGCUT_NPM, native: nativeBuild = native, args: extraArgs = [] } = {}) {
  const chromium = env.CHROMIUM || onPath("chromium") || onPath("chromium-browser");
  if (!chromium) skip("no chromium on PATH (or in CHROMIUM)");
  if (!nativeBuild || !fs.existsSync(nativeBuild)) skip(`no native sngcut at ${nativeBuild}: build the default preset`);
  for (const built of sites) if (!built || !fs.existsSync(path.join(built, "index.html"))) skip(`no page built in ${built}`);
  let puppeteer;
  try {
    puppeteer = createRequire(path.join(npm, "/"))("puppeteer-core");
  } catch {
    skip("no puppeteer-core: build the web preset");
  }
  fs.rmSync(testDir, { recursive: true, force: true });
  const downloads = path.join(testDir, "downloads");
  fs.mkdirSync(downloads, { recursive: true });
  const server = await serve(sites);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const args = ["--headless", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${fs.mkdtempSync(path.join(testDir, "profile-"))}`, ...extraArgs];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, args, headless: true, protocolTimeout: 600_000 });
  const foreign = [];
  const consoleErrors = [];
  return {
    downloads,
    pid: () => browser.process().pid, // the browser's process, for its memory
    // A page of site number `siteIndex`, idle.
    async openPage(query = "", siteIndex = 0) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 800 });
      // Requests are watched, not intercepted: Chromium's interception now and then holds a
      // worker's request (its script, the core's .wasm) for ever, and the reading never starts.
      // The browser resolves no host but the site's, so that none leaves it anyway.
      page.on("request", (request) => {
        const url = request.url();
        if (!(url.startsWith(origin + "/") || url.startsWith("blob:") || url.startsWith("data:"))) foreign.push(url);
      });
      page.on("console", (entry) => entry.type() === "error" && consoleErrors.push(entry.text()));
      page.on("pageerror", (error) => consoleErrors.push(error.message));
      const cdp = await page.createCDPSession();
      await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
      await page.goto(`${origin}/${siteIndex}/${query}`);
      await page.waitForFunction(() => document.documentElement.dataset.state === "idle");
      return page;
    },
    async close() {
      await browser.close();
      server.close();
    },
    // Closes it all; the exit status says whether every check held.
    async finish(passed) {
      await this.close();
      check(foreign.length === 0, `requests left the page's origin: ${foreign.join(", ")}`);
      check(consoleErrors.length === 0, `console errors: ${consoleErrors.join(" | ")}`);
      endChecks(passed);
    },
  };
}

// Looked at every 100 ms: a page with nothing left to draw may run no animation frame.
export const untilDone = { timeout: 0, polling: 100 };

export async function pick(page, files) {
  const input = await page.$("input[type=file]");
  await input.uploadFile(...files);
  await page.waitForFunction(() => document.documentElement.dataset.state === "done", untilDone);
}

export const messagesOf = (page) => page.$$eval("#messages li", (items) => items.map((item) => item.textContent));

export const rowsOf = (page) =>
  page.$$eval("[data-song]", (rows) =>
    rows.map((row) => ({
      source: row.dataset.source,
      archive: row.dataset.archive ?? null,
      member: row.dataset.member ?? null,
      position: Number(row.dataset.position),
      length: Number(row.dataset.length),
      duration: row.dataset.duration === "" ? null : Number(row.dataset.duration),
    })),
  );

// Clicks `selector` and returns the file it downloads, or a failure where none comes in minutes.
export async function downloaded(page, downloads, selector) {
  for (const name of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, name));
  await page.click(selector);
  for (const deadline = Date.now() + 300_000; Date.now() < deadline;) {
    const names = fs.readdirSync(downloads).filter((name) => !name.endsWith(".crdownload"));
    if (names.length > 0) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      return { name: names[0], bytes: fs.readFileSync(path.join(downloads, names[0])) };
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  check(false, `${selector} downloaded nothing: ${(await messagesOf(page)).join(" | ")}`);
  return { name: "", bytes: Buffer.alloc(0) };
}

// Clicks "Download all" and returns the zip's entries, { name: hex }, checked by Python's zipfile.
export async function zipEntries(page, downloads, work) {
  const zip = await downloaded(page, downloads, "[data-download=zip]");
  if (!zip.name) return {};
  const zipFile = path.join(work, zip.name);
  fs.writeFileSync(zipFile, zip.bytes);
  const listed = execFileSync("python3", ["-c",
    "import json,sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\nprint(json.dumps({n: z.read(n).hex() for n in z.namelist()}))",
    zipFile], { encoding: "utf8", maxBuffer: 1 << 28 });
  return JSON.parse(listed);
}

// Every file below `folder`, as paths relative to it.
export function filesBelow(folder, prefix = "") {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesBelow(path.join(folder, entry.name), `${prefix}${entry.name}/`) : [`${prefix}${entry.name}`]);
}
