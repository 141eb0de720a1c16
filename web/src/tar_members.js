// A tar's members, front to back: from a Blob, each member a slice of it (headers read a block at
// a time, so a tar of any size costs little memory); from a stream (a .tar.gz inflated), each
// member's bytes handed on as they come. ustar, pax and GNU long names, as the command line's
// reader reads them.
import { ArchiveError } from "./zip_members.js";
import { memberName } from "./member_name.js";

const kBlock = 512;

// A tar held in a Blob: a member is a slice of it.
export class BlobCursor {
  constructor(blob) {
    this.blob = blob;
    this.at = 0;
  }
  async read(count) {
    const bytes = new Uint8Array(await this.blob.slice(this.at, this.at + count).arrayBuffer());
    this.at += bytes.length;
    return bytes;
  }
  async skip(count) {
    this.at = Math.min(this.blob.size, this.at + count);
  }
  member(size) {
    const blob = this.blob.slice(this.at, this.at + size);
    this.at += size;
    return { blob, rest: async () => {} };
  }
}

// A tar read from a ByteReader: a member is its bytes as they come, the rest skipped after.
export class StreamCursor {
  constructor(reader) {
    this.reader = reader;
  }
  read(count) {
    return this.reader.read(count);
  }
  skip(count) {
    return this.reader.skip(count);
  }
  member(size) {
    let left = size;
    const next = async () => {
      if (left <= 0) return null;
      const chunk = await this.reader.next(Math.min(left, 4 << 20));
      if (!chunk) throw new ArchiveError("the tar is cut short inside it");
      left -= chunk.length;
      return chunk;
    };
    return { next, rest: async () => this.reader.skip(left) };
  }
}

const text = (bytes) => {
  const end = bytes.indexOf(0);
  return end < 0 ? bytes : bytes.subarray(0, end);
};

// An octal number, or base 256 where its first byte has the top bit set (GNU, for 8 GiB on).
function number(bytes) {
  if (bytes[0] & 0x80) {
    let value = bytes[0] & 0x7f;
    for (let i = 1; i < bytes.length; ++i) value = value * 256 + bytes[i];
    return value;
  }
  const digits = new TextDecoder().decode(text(bytes)).trim();
  return digits === "" ? 0 : parseInt(digits, 8);
}

function checksumOk(header) {
  let sum = 0;
  for (let i = 0; i < kBlock; ++i) sum += i >= 148 && i < 156 ? 0x20 : header[i];
  return sum === number(header.subarray(148, 156));
}

// A pax header's records: "LENGTH KEY=VALUE\n".
function paxRecords(bytes) {
  const found = {};
  for (let at = 0; at < bytes.length;) {
    const space = bytes.indexOf(0x20, at);
    if (space < 0) break;
    const length = parseInt(new TextDecoder().decode(bytes.subarray(at, space)), 10);
    if (!(length > 0)) break;
    const record = bytes.subarray(space + 1, at + length - 1);
    const equals = record.indexOf(0x3d);
    if (equals > 0) found[new TextDecoder().decode(record.subarray(0, equals))] = record.subarray(equals + 1);
    at += length;
  }
  return found;
}

const padded = (size) => Math.ceil(size / kBlock) * kBlock;

// Yields { name, file, size, member } for each entry: `member` holds its bytes ({ blob } or
// { next }), to be searched before the next is asked for. Links, folders and devices are
// entries with `file` false.
export async function* tarMembers(cursor) {
  let longName = null;
  let pax = {};
  for (;;) {
    const header = await cursor.read(kBlock);
    if (header.length < kBlock) {
      if (header.length === 0) return;
      throw new ArchiveError("a tar cut short in a header");
    }
    if (header.every((byte) => byte === 0)) return;
    if (!checksumOk(header)) throw new ArchiveError("a tar header's checksum is wrong");
    const type = String.fromCharCode(header[156] || 0x30);
    let size = number(header.subarray(124, 136));
    if (type === "L" || type === "x" || type === "g" || type === "K") {
      const data = await cursor.read(size);
      await cursor.skip(padded(size) - size);
      if (type === "L") longName = text(data);
      if (type === "x") pax = paxRecords(data);
      continue;
    }
    let nameBytes = text(header.subarray(0, 100));
    const posix = header[262] === 0 && header[263] === 0x30; // "ustar\0" "00": a prefix field
    const prefix = text(header.subarray(345, 500));
    if (posix && prefix.length > 0) nameBytes = Uint8Array.from([...prefix, 0x2f, ...nameBytes]);
    if (longName) nameBytes = longName;
    if (pax.path) nameBytes = pax.path;
    if (pax.size) size = Number(new TextDecoder().decode(pax.size));
    longName = null;
    pax = {};
    const file = type === "0" || type === "7";
    const member = cursor.member(file ? size : 0);
    if (!file) await cursor.skip(size);
    yield { name: memberName(nameBytes), file, size, member };
    await member.rest();
    await cursor.skip(padded(size) - size);
  }
}
