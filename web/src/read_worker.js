// One of the workers that read a File for the scan (read_file.js): slices `first`, `first +
// step`, ... each handed over as it comes, a few read ahead, the next one read as each is
// taken. Chromium copies a Blob's bytes into the reading thread slowly, so several threads read.
let job = null;

function readNext() {
  const { file, sliceSize, step } = job;
  const index = job.next;
  const offset = index * sliceSize;
  if (offset >= file.size) return;
  job.next += step;
  file
    .slice(offset, Math.min(file.size, offset + sliceSize))
    .arrayBuffer()
    .then(
      (bytes) => postMessage({ index, bytes }, [bytes]),
      (error) => postMessage({ index, error: `${error.name || "Error"}: ${error.message}` }),
    );
}

onmessage = (event) => {
  if (event.data === "next") return readNext();
  job = { ...event.data, next: event.data.first };
  for (let i = 0; i < job.ahead; ++i) readNext();
};
