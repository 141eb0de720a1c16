// Reads a File in slices (Blob.slice), never whole, so that a file of any size, past 4 GiB too,
// can be searched. Chromium hands over one slice at a time slowly but several at once fast, so a
// few slices are read ahead while the last is searched, and taken in order.
export const kSliceSize = 16 << 20;
const kSlicesAhead = 8;

export class ReadError extends Error {}

async function readSlice(file, offset, size) {
  try {
    return new Uint8Array(await file.slice(offset, offset + size).arrayBuffer());
  } catch (error) {
    throw new ReadError(`${error.name || "Error"}: ${error.message}`);
  }
}

// Calls `take(bytes, end)` with each slice in order; `end` is the offset just past it.
export async function readInSlices(file, take, sliceSize = kSliceSize) {
  const size = file.size;
  const pending = [];
  let next = 0; // where the next read begins
  const readAhead = () => {
    while (pending.length < kSlicesAhead && next < size) {
      const length = Math.min(sliceSize, size - next);
      const reading = readSlice(file, next, length);
      // A failure is reported when its slice's turn comes, not before.
      reading.catch(() => {});
      pending.push({ reading, length });
      next += length;
    }
  };
  readAhead();
  let offset = 0;
  while (pending.length > 0) {
    const { reading, length } = pending.shift();
    const bytes = await reading;
    if (bytes.length !== length) throw new ReadError("the file changed while it was read");
    readAhead();
    offset += length;
    await take(bytes, offset);
  }
}
