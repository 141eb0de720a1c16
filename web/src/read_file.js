// Reads a File in slices (Blob.slice), the next one read while the last is searched, so that a
// file of any size, past 4 GiB too, is never held whole.
export const kSliceSize = 16 << 20;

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
  let offset = 0;
  let pending = size > 0 ? readSlice(file, 0, Math.min(sliceSize, size)) : null;
  while (pending) {
    const bytes = await pending;
    const end = offset + bytes.length;
    if (bytes.length === 0 && offset < size) throw new ReadError("the file ended early");
    pending = end < size ? readSlice(file, end, Math.min(sliceSize, size - end)) : null;
    await take(bytes, end);
    offset = end;
  }
}
