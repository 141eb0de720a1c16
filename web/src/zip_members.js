// A ZIP's members from its central directory, read in slices of the Blob (a ZIP of several GiB
// costs only its directory in memory), in the order their data lies in it, as the command line's
// reader takes them; ZIP64 too. A member's bytes are a slice of the archive where stored, and
// inflated by the browser (DecompressionStream) where deflated.
import { BytesBlob } from "./bytes_blob.js";
import { inflatedBlob } from "./inflate.js";
import { memberName } from "./archive_rules.js";

export class ArchiveError extends Error {}

async function bytesAt(blob, start, end) {
  return new Uint8Array(await blob.slice(start, end).arrayBuffer());
}

const u16 = (b, at) => b[at] | (b[at + 1] << 8);
const u32 = (b, at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) + b[at + 3] * 2 ** 24;
const u64 = (b, at) => u32(b, at) + u32(b, at + 4) * 2 ** 32;

// The most of a central directory that is read, as the command line bounds it: a million
// members' worth of fixed fields and short names.
const kMostDirectory = 256 << 20;
// A member of up to this many bytes of a large archive is read through its window.
const kSmallMember = 1 << 20;

// Where the central directory is, how many entries it holds, and by how much its offsets are
// short of where the members lie (a program in front of a ZIP not counted in them: `cat SFX
// A.zip`).
async function centralDirectory(blob) {
  const tailStart = Math.max(0, blob.size - 22 - 65535);
  const tail = await bytesAt(blob, tailStart, blob.size);
  let end = -1;
  for (let at = tail.length - 22; at >= 0 && end < 0; --at) {
    if (u32(tail, at) === 0x06054b50) end = at;
  }
  if (end < 0) throw new ArchiveError("a ZIP whose central directory can't be found (cut short?)");
  let count = u16(tail, end + 10);
  let size = u32(tail, end + 12);
  let offset = u32(tail, end + 16);
  let shift = 0;
  const locatorAt = tailStart + end - 20;
  if (end >= 20 && u32(tail, end - 20) === 0x07064b50) {
    // ZIP64: the locator just before the end record points at the larger record, where the ZIP
    // counts; else it is just before the locator, moved by a program in front.
    const locator = await bytesAt(blob, locatorAt, locatorAt + 20);
    const said = u64(locator, 8);
    let record = await bytesAt(blob, said, said + 56);
    if (u32(record, 0) !== 0x06064b50 && locatorAt >= 56) {
      record = await bytesAt(blob, locatorAt - 56, locatorAt);
      shift = locatorAt - 56 - said;
    }
    if (u32(record, 0) !== 0x06064b50) throw new ArchiveError("a ZIP64 whose end record is damaged");
    count = u64(record, 32);
    size = u64(record, 40);
    offset = u64(record, 48);
  } else if (size === 0xffffffff || offset === 0xffffffff) {
    throw new ArchiveError("a ZIP64 whose end record can't be found");
  } else {
    // A count of 0xFFFF with no ZIP64 records is a count: 65,535 members.
    // With no ZIP64 records between them, the directory ends where the end record begins.
    const directoryAt = tailStart + end - size;
    if (directoryAt >= offset) shift = directoryAt - offset;
  }
  if (size > kMostDirectory) {
    throw new ArchiveError(`a ZIP whose central directory claims ${size} bytes, over the ${kMostDirectory >> 20} MiB read of one: damaged`);
  }
  if (offset + shift + size > blob.size) throw new ArchiveError("a ZIP whose central directory lies past its end");
  return { count, size, offset: offset + shift, shift };
}

// The ZIP64 extra field's sizes and offset, where the 32-bit ones are full.
function zip64Fields(extra, entry) {
  for (let at = 0; at + 4 <= extra.length;) {
    const id = u16(extra, at);
    const length = u16(extra, at + 2);
    if (id === 0x0001) {
      let field = at + 4;
      for (const key of ["size", "compressedSize", "localOffset"]) {
        if (entry[key] === 0xffffffff && field + 8 <= at + 4 + length) {
          entry[key] = u64(extra, field);
          field += 8;
        }
      }
    }
    at += 4 + length;
  }
}

// Every entry: { name, folder, link, encrypted, method, size, compressedSize, localOffset }; `m`
// is the core, whose rules name them.
export async function zipMembers(m, blob) {
  const { count, size, offset, shift } = await centralDirectory(blob);
  const directory = await bytesAt(blob, offset, offset + size);
  const entries = [];
  for (let at = 0, n = 0; n < count; ++n) {
    if (at + 46 > directory.length || u32(directory, at) !== 0x02014b50) {
      throw new ArchiveError("a ZIP whose central directory is damaged");
    }
    const nameLength = u16(directory, at + 28);
    const extraLength = u16(directory, at + 30);
    const commentLength = u16(directory, at + 32);
    const name = memberName(m, directory.subarray(at + 46, at + 46 + nameLength));
    const madeOn = directory[at + 5];
    const mode = u16(directory, at + 40);
    const entry = {
      name,
      folder: name.endsWith("/"),
      link: madeOn === 3 && (mode & 0xf000) === 0xa000, // a symbolic link stored by Unix
      encrypted: (u16(directory, at + 8) & 1) !== 0,
      method: u16(directory, at + 10),
      compressedSize: u32(directory, at + 20),
      size: u32(directory, at + 24),
      localOffset: u32(directory, at + 42),
    };
    zip64Fields(directory.subarray(at + 46 + nameLength, at + 46 + nameLength + extraLength), entry);
    entry.localOffset += shift;
    entries.push(entry);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries.sort((a, b) => a.localOffset - b.localOffset);
}

// Where a member's data begins: past its local header, whose name and extra field may differ
// in length from the central directory's.
async function dataStart(blob, entry, window) {
  const local = window ? await window.bytes(entry.localOffset, entry.localOffset + 30) : await bytesAt(blob, entry.localOffset, entry.localOffset + 30);
  if (local.length < 30 || u32(local, 0) !== 0x04034b50) throw new ArchiveError("its local header is damaged");
  return entry.localOffset + 30 + u16(local, 26) + u16(local, 28);
}

// A member's bytes: { blob } where stored, { stream } where deflated, { inMemory } (a promise of
// them) for a small one read through `window` (bytes_blob.js's FileWindow, for a large
// archive); throws why it can't be read.
export async function zipMemberBytes(blob, entry, window = null) {
  if (entry.encrypted) throw new ArchiveError("it is encrypted");
  if (entry.method !== 0 && entry.method !== 8) throw new ArchiveError(`it is compressed by method ${entry.method}, which the page can't read`);
  const start = await dataStart(blob, entry, window);
  if (start + entry.compressedSize > blob.size) throw new ArchiveError("it runs past the archive's end");
  if (window && entry.compressedSize <= kSmallMember) {
    const bytes = window.bytes(start, start + entry.compressedSize);
    if (entry.method === 0) return { inMemory: bytes };
    return { stream: inflatedBlob(new BytesBlob(await bytes), "deflate-raw") };
  }
  const data = blob.slice(start, start + entry.compressedSize);
  if (entry.method === 0) return { blob: data };
  return { stream: inflatedBlob(data, "deflate-raw") };
}
