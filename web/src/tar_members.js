// A tar's members, front to back: from a Blob, each member a slice of it (headers read a block at
// a time, so a tar of any size costs little memory); from a stream (a .tar.gz inflated), each
// member's bytes handed on as they come. ustar, pax and GNU long names, GNU's sparse members, as
// the command line's reader reads them, and its bounds: a long name or pax header of 1 MiB at
// most, no negative size.
import { ArchiveError } from "./zip_members.js";
import { memberName } from "./archive_rules.js";

const kBlock = 512;

// A tar held in a Blob: a member is a slice of it; where a `window` reads it (bytes_blob.js's
// FileWindow, for a large File), the headers and a small member ({ inMemory }, a promise of its
// bytes) are read through that.
const kSmallMember = 1 << 20;
export class BlobCursor {
  constructor(blob, window = null) {
    this.blob = blob;
    this.window = window;
    this.at = 0;
  }
  async read(count) {
    const end = Math.min(this.blob.size, this.at + count);
    const bytes = this.window ? await this.window.bytes(this.at, end) : new Uint8Array(await this.blob.slice(this.at, end).arrayBuffer());
    this.at += bytes.length;
    return bytes;
  }
  async skip(count) {
    this.at = Math.min(this.blob.size, this.at + count);
  }
  member(size) {
    const start = this.at;
    this.at += size;
    if (this.window && size <= kSmallMember) return { inMemory: this.window.bytes(start, start + size), rest: async () => {} };
    return { blob: this.blob.slice(start, start + size), rest: async () => {} };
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

// An octal number, or base 256 where its first byte has the top bit set (GNU, for 8 GiB on; a
// first byte of 0xFF begins a negative one, told here as -1: no size or offset may be one).
function number(bytes) {
  if (bytes[0] === 0xff) return -1;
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

// A pax header's records: "LENGTH KEY=VALUE\n", as [key, value] in order (a sparse map of
// pax 0.0 repeats its keys).
function paxRecords(bytes) {
  const found = [];
  for (let at = 0; at < bytes.length;) {
    const space = bytes.indexOf(0x20, at);
    if (space < 0) break;
    const length = parseInt(new TextDecoder().decode(bytes.subarray(at, space)), 10);
    if (!(length > 0)) break;
    const record = bytes.subarray(space + 1, at + length - 1);
    const equals = record.indexOf(0x3d);
    if (equals > 0) found.push([new TextDecoder().decode(record.subarray(0, equals)), record.subarray(equals + 1)]);
    at += length;
  }
  return found;
}

// The most a long name or a pax header may claim, as the command line's reader allows: one
// claiming more is damage (or a trap), not a name to gather.
const kMostSpecialHeader = 1 << 20;

const decimal = (bytes) => Number(new TextDecoder().decode(bytes));

// A size the tar can hold: a whole number, not negative (a negative one would step the reader
// back onto its own header).
function checkedSize(size) {
  if (!Number.isSafeInteger(size) || size < 0) throw new ArchiveError("a tar member of negative or unreadable size: the tar is damaged");
  return size;
}

const padded = (size) => Math.ceil(size / kBlock) * kBlock;

// A GNU sparse member's map, [offset, length] pairs of the data it stores, the holes between
// them zeros: from an old GNU header ('S', its extension blocks read from `cursor`) or from pax
// records (0.0's repeated keys, 0.1's one list; 1.0's map, at the data's start, is read by
// `sparseMember`).
async function oldGnuMap(header, cursor) {
  const map = [];
  const entries = (block, at, count) => {
    for (let i = 0; i < count; ++i, at += 24) {
      const length = number(block.subarray(at + 12, at + 24));
      const offset = number(block.subarray(at, at + 12));
      if (offset === 0 && length === 0 && block[at] === 0) continue;
      map.push([checkedSize(offset), checkedSize(length)]);
    }
  };
  entries(header, 386, 4);
  for (let extended = header[482]; extended;) {
    const block = await cursor.read(kBlock);
    if (block.length < kBlock) throw new ArchiveError("a tar cut short in a sparse header");
    entries(block, 0, 21);
    extended = block[504];
  }
  return map;
}

function paxSparse(records) {
  const found = new Map(records);
  if (found.has("GNU.sparse.major")) return { version: 1, map: null };
  if (found.has("GNU.sparse.map")) {
    const numbers = new TextDecoder().decode(found.get("GNU.sparse.map")).split(",").map(Number);
    const map = [];
    for (let i = 0; i + 1 < numbers.length; i += 2) map.push([checkedSize(numbers[i]), checkedSize(numbers[i + 1])]);
    return { version: 0, map };
  }
  if (!found.has("GNU.sparse.offset")) return null;
  const map = [];
  for (const [key, value] of records) {
    if (key === "GNU.sparse.offset") map.push([checkedSize(decimal(value)), 0]);
    else if (key === "GNU.sparse.numbytes" && map.length > 0) map[map.length - 1][1] = checkedSize(decimal(value));
  }
  return { version: 0, map };
}

// A sparse member's bytes as the file they stand for: its stored pieces (`stored` bytes from
// `cursor`) at their offsets, zeros between, `size` bytes in all; read a piece at a time.
function sparseMember(cursor, stored, size, map) {
  const kPiece = 4 << 20;
  const zeros = new Uint8Array(kPiece);
  let left = stored; // of the stored bytes, not yet read
  let at = 0; // in the file it stands for
  let segment = 0;
  let inSegment = 0; // of the segment's bytes handed on
  const readStored = async (count) => {
    const bytes = await cursor.read(Math.min(count, left));
    left -= bytes.length;
    if (bytes.length < count) throw new ArchiveError("the tar is cut short inside it");
    return bytes;
  };
  const next = async () => {
    if (map === null) {
      // pax 1.0: the map heads the stored bytes, in decimal lines, padded to a block.
      const lines = [];
      let text = "";
      const line = async () => {
        while (!text.includes("\n")) {
          if (text.length > kMostSpecialHeader) throw new ArchiveError("a tar's sparse map is too large: the tar is damaged");
          text += new TextDecoder().decode(await readStored(kBlock));
        }
        const end = text.indexOf("\n");
        const value = checkedSize(Number(text.slice(0, end)));
        text = text.slice(end + 1);
        return value;
      };
      const count = await line();
      for (let i = 0; i < count; ++i) lines.push([await line(), await line()]);
      map = lines;
    }
    if (at >= size) return null;
    const [offset, length] = map[segment] ?? [size, 0];
    if (at < offset) {
      const count = Math.min(kPiece, Math.min(offset, size) - at);
      at += count;
      return zeros.subarray(0, count);
    }
    if (inSegment < length) {
      const bytes = await readStored(Math.min(kPiece, length - inSegment, size - at));
      inSegment += bytes.length;
      at += bytes.length;
      if (inSegment >= length || at >= size) {
        ++segment;
        inSegment = 0;
      }
      return bytes;
    }
    ++segment;
    inSegment = 0;
    return next();
  };
  return { next, rest: async () => cursor.skip(left) };
}

// Yields { name, file, size, member } for each entry: `member` holds its bytes ({ blob } or
// { next }), to be searched before the next is asked for. Links, folders and devices are
// entries with `file` false. `m` is the core, whose rules name them.
export async function* tarMembers(m, cursor) {
  let longName = null;
  let pax = [];
  for (;;) {
    const header = await cursor.read(kBlock);
    if (header.length < kBlock) {
      if (header.length === 0) return;
      throw new ArchiveError("a tar cut short in a header");
    }
    if (header.every((byte) => byte === 0)) return;
    if (!checksumOk(header)) throw new ArchiveError("a tar header's checksum is wrong");
    const type = String.fromCharCode(header[156] || 0x30);
    let size = checkedSize(number(header.subarray(124, 136)));
    if (type === "L" || type === "x" || type === "g" || type === "K") {
      if (size > kMostSpecialHeader) throw new ArchiveError(`a tar's long name or pax header of ${size} bytes, over the 1 MiB a tar reader reads: the tar is damaged`);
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
    const records = new Map(pax);
    if (records.has("path")) nameBytes = records.get("path");
    if (records.has("size")) size = checkedSize(decimal(records.get("size")));
    const stored = size;
    let sparse = type === "S" ? { map: await oldGnuMap(header, cursor) } : paxSparse(pax);
    if (sparse) {
      if (records.has("GNU.sparse.name")) nameBytes = records.get("GNU.sparse.name");
      const real = records.get("GNU.sparse.realsize") ?? records.get("GNU.sparse.size");
      size = checkedSize(type === "S" ? number(header.subarray(483, 495)) : real === undefined ? size : decimal(real));
    }
    longName = null;
    pax = [];
    const file = type === "0" || type === "7" || type === "S";
    const member = !file ? cursor.member(0) : sparse ? sparseMember(cursor, stored, size, sparse.map) : cursor.member(size);
    if (!file) await cursor.skip(stored);
    yield { name: memberName(m, nameBytes), file, size, member };
    await member.rest();
    await cursor.skip(padded(stored) - stored);
  }
}
