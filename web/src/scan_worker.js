// The worker that reads the sources and searches them (the core's scan), off the page's thread,
// one after another with the one instance of the core: it is sent each File with the options,
// and sends back each slice's new songs (their --json records) and how far it has read, then
// { done } or { error } (with `unreadable` where the file itself could not be read).
import { core, Scan } from "./core.js";
import { readInSlices, ReadError } from "./read_file.js";

onmessage = async (event) => {
  const { file, source, folder, minimum, all, sliceSize } = event.data;
  let scan = null;
  try {
    scan = new Scan(await core(), { source, folder, minimum, all });
    await readInSlices(
      file,
      (bytes, end) => postMessage({ records: scan.push(bytes), end }),
      sliceSize,
    );
    postMessage({ records: scan.finish(), end: file.size, done: true });
  } catch (error) {
    scan?.close();
    postMessage({ error: `${error.message || error}`, unreadable: error instanceof ReadError });
  }
};
