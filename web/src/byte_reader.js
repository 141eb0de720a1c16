// A ReadableStream of bytes read as a file is: so many bytes at a time, or as they come, for the
// archives read front to back (a tar decompressed, a member inflated).
export class ByteReader {
  constructor(stream) {
    this.reader = stream.getReader();
    this.chunks = [];
    this.buffered = 0;
    this.ended = false;
  }

  async fill(count) {
    while (this.buffered < count && !this.ended) {
      const { value, done } = await this.reader.read();
      if (done) this.ended = true;
      else if (value.length > 0) {
        this.chunks.push(value);
        this.buffered += value.length;
      }
    }
  }

  // Up to `most` bytes as they come; null at the end.
  async next(most = Infinity) {
    await this.fill(1);
    if (this.buffered === 0) return null;
    let chunk = this.chunks[0];
    if (chunk.length > most) {
      this.chunks[0] = chunk.subarray(most);
      chunk = chunk.subarray(0, most);
    } else this.chunks.shift();
    this.buffered -= chunk.length;
    return chunk;
  }

  // `count` bytes, fewer only at the end.
  async read(count) {
    await this.fill(count);
    const bytes = new Uint8Array(Math.min(count, this.buffered));
    for (let at = 0; at < bytes.length;) {
      const chunk = await this.next(bytes.length - at);
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  // The first `count` bytes without taking them.
  async peek(count) {
    await this.fill(count);
    const bytes = await this.read(count);
    if (bytes.length > 0) {
      this.chunks.unshift(bytes);
      this.buffered += bytes.length;
    }
    return bytes;
  }

  async skip(count) {
    while (count > 0) {
      const chunk = await this.next(count);
      if (!chunk) return;
      count -= chunk.length;
    }
  }

  cancel() {
    this.reader.cancel().catch(() => {});
  }
}

// Bytes from `next()` handed on in pieces of at least `size` (the last one shorter): the core's
// scan costs a call per piece, and an inflater hands out 64 KiB or less at a time.
export async function inPieces(next, take, size = 4 << 20) {
  const piece = new Uint8Array(size);
  let filled = 0;
  let total = 0; // the bytes before the chunk in hand
  for (let chunk; (chunk = await next()); total += chunk.length) {
    for (let at = 0; at < chunk.length;) {
      if (filled === 0 && chunk.length - at >= size) {
        await take(chunk.subarray(at), total + chunk.length);
        break;
      }
      const room = Math.min(size - filled, chunk.length - at);
      piece.set(chunk.subarray(at, at + room), filled);
      filled += room;
      at += room;
      if (filled === size) {
        await take(piece, total + at);
        filled = 0;
      }
    }
  }
  if (filled > 0) await take(piece.subarray(0, filled), total);
}
