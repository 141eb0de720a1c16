// Bytes already in memory seen as a Blob (its size, slice, arrayBuffer and stream), for the
// members of a small archive read whole: Chromium takes milliseconds over every read of a real
// Blob, however small, and an archive of many small members asks for two each.
export class BytesBlob {
  constructor(bytes) {
    this.bytes = bytes;
    this.size = bytes.length;
  }

  slice(start = 0, end = this.size) {
    const clamp = (at) => Math.max(0, Math.min(this.size, at < 0 ? this.size + at : at));
    return new BytesBlob(this.bytes.subarray(clamp(start), Math.max(clamp(start), clamp(end))));
  }

  async arrayBuffer() {
    return this.bytes.slice().buffer;
  }

  stream() {
    const { bytes } = this;
    return new ReadableStream({
      start(controller) {
        if (bytes.length > 0) controller.enqueue(bytes.slice());
        controller.close();
      },
    });
  }

  // A real Blob of the bytes, for the page's thread (a BytesBlob can't be posted).
  toBlob() {
    return new Blob([this.bytes]);
  }
}
