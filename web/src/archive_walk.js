// A picked file searched as the command line searches it: an archive (ZIP, tar, ISO 9660, each
// nested up to 4 deep, a tar gzip-compressed too) as a folder of its members, each a source named
// ARCHIVE/MEMBER; a gzip-compressed file decompressed, its songs named after it less ".gz"; any
// other file as its bytes are. Members are slices of the picked File where the archive stores
// them as they are, streamed through the scan where they are compressed (their songs' bytes
// kept, there being no slice to cut them from); a nested ZIP or ISO in a compressed member, which
// must be read out of order, is gathered into a Blob first (the browser keeps a large one on
// disk). A picked ZIP found by its end (a self-extractor) or by its first bytes, and a picked
// .gz, have their own bytes searched too (own_bytes.js), as the command line searches them.
import { archiveKind, checkMemberPath, kindBytes, withoutCompressionSuffix } from "./archive_rules.js";
import { ByteReader, inPieces } from "./byte_reader.js";
import { BytesBlob, FileWindow } from "./bytes_blob.js";
import { gunzipMembers, inflated } from "./inflate.js";
import { zipFound } from "./own_bytes.js";
import { isoMembers } from "./iso_members.js";
import { readInSlices, readWhole, ReadError } from "./read_file.js";
import { BlobCursor, StreamCursor, tarMembers } from "./tar_members.js";
import { zipMembers, zipMemberBytes } from "./zip_members.js";

const kMaxArchiveDepth = 4;
// An archive of up to this many slices (64 MiB) is read whole, once, and its members cut from
// its bytes: every read of a File costs milliseconds, and a member costs two.
const kWholeArchiveSlices = 4;
// A larger archive's members are asked for this many ahead, those of up to 1 MiB read ahead.
const kMembersAhead = 16;
const kSmallMember = 1 << 20;
const kGatheredPart = 16 << 20;
// The formats the page reads itself; the others the command line reads are named.
const readKinds = new Set(["zip", "tar", "iso", "gzip"]);

// Why a file of a format the page doesn't read is not searched.
const cannotRead = (kind) => {
  const what = ["bzip2", "xz", "zstd", "lz4"].includes(kind) ? `${kind}-compressed file` : `${kind} archive`;
  return `${/^(ar|LHA|xz)\b/.test(kind) ? "an" : "a"} ${what}, which the page can't read (the command line can)`;
};

// The bytes `next()` gives as a stream.
const streamOf = (next) => new ReadableStream({
  pull: async (controller) => {
    const chunk = await next();
    if (chunk) controller.enqueue(chunk);
    else controller.close();
  },
}, { highWaterMark: 0 });

// A gzip file's members inflated (inflate.js) as a stream, and where the last one ended;
// `stop()` ends the inflating where the stream is not read to its end.
function gunzippedBlob(blob) {
  const { readable, writable } = new TransformStream();
  const writer = writable.getWriter();
  const ended = gunzipMembers(blob, (bytes) => writer.write(bytes));
  ended.then(() => writer.close(), (error) => writer.abort(error)).catch(() => {});
  ended.catch(() => {}); // heard by the reader of the stream, or where awaited
  return { stream: readable, ended, stop: () => writer.abort(new Error("not read to its end")).catch(() => {}) };
}

async function readHead(blob, size) {
  try {
    return new Uint8Array(await blob.slice(0, size).arrayBuffer());
  } catch (error) {
    throw new ReadError(`${error.name || "Error"}: ${error.message}`);
  }
}

// What a search is of: its name in the table and the JSON, the zip folder of its songs, and for
// a member the archive and its path in it.
const pickedTarget = (source) => ({ path: source.path, folder: source.folder, archive: null, member: null, namedAfter: null });

function memberTarget(outer, name) {
  return {
    path: `${outer.path}/${name}`,
    folder: `${outer.folder}/${name}`,
    archive: outer.archive ?? outer.path,
    member: outer.member === null ? name : `${outer.member}/${name}`,
    namedAfter: null,
  };
}

const decompressed = (m, target) => ({ ...target, namedAfter: withoutCompressionSuffix(m, target.namedAfter ?? target.path) });

export class Walk {
  // `search(target, feed, keep, own)` scans what `feed(take)` hands `take(bytes, end)` (a file's
  // own bytes where `own` says which to pass over) and resolves with the count of its songs;
  // `warn(text)` tells the page of what is passed over; `m` is the core.
  constructor(search, warn, sliceSize, m) {
    this.search = search;
    this.warn = warn;
    this.sliceSize = sliceSize;
    this.m = m;
  }

  passedOver(target, reason) {
    this.warn(`${target.path}: ${reason}; passed over`);
  }

  // A picked File (`picked`: its own bytes may be searched) or a member held in a Blob, of
  // `depth` archives around it; `read` is its bytes where they are being read already (a small
  // file read ahead).
  async blob(blob, target, depth, read = null, picked = false) {
    // A file of one slice is read once, for its kind and its search alike: many small files
    // cost a read each, not two.
    // A member of an archive read whole is a view of its bytes, not copied.
    const whole = blob instanceof BytesBlob ? blob.bytes : read ? await read : blob.size <= this.sliceSize ? await readWhole(blob) : null;
    const head = kindBytes(this.m);
    let kind = archiveKind(this.m, whole ? whole.subarray(0, head) : await readHead(blob, head));
    if (kind !== null && depth === 0 && !readKinds.has(kind)) throw new UnreadableArchive(cannotRead(kind));
    if (kind !== null && !readKinds.has(kind)) return this.passedOver(target, cannotRead(kind));
    // A picked file may be a ZIP by its end (a self-extractor), as the command line reads it.
    if (kind === null && picked && zipFound(this.m, whole ? new BytesBlob(whole) : blob)) kind = "zip";
    if (kind === "gzip") return this.gzip(whole ? new BytesBlob(whole) : blob, target, depth, picked);
    if (kind !== null && depth >= kMaxArchiveDepth) return this.passedOver(target, `an archive nested more than ${kMaxArchiveDepth} deep`);
    // A small archive's members are cut from the bytes read, not read again one by one.
    if (kind !== null && whole) blob = new BytesBlob(whole);
    else if (kind !== null && blob.size <= kWholeArchiveSlices * this.sliceSize) blob = new BytesBlob(await this.readAll(blob));
    if (kind === "zip") {
      await this.zip(blob, target, depth + 1);
      // The bytes of no member, where a song starts in them: the file's own.
      if (picked) await this.plain(blob, target, { blob, zip: true });
      return undefined;
    }
    if (kind === "iso") return this.members(isoMembers(this.m, blob), target, (file) => ({ blob: blob.slice(file.start, file.start + file.size) }), depth + 1);
    if (kind === "tar") return this.tar(new BlobCursor(blob, blob instanceof BytesBlob ? null : new FileWindow(blob)), target, depth + 1);
    return this.plain(blob, target, null, whole);
  }

  // A file or member searched as its bytes are (`whole`, where they are read already); `own`
  // says which to pass over (own_bytes.js).
  plain(blob, target, own = null, whole = blob instanceof BytesBlob ? blob.bytes : null) {
    const searched = { ...target, blob }; // the songs are cut from it
    if (whole) {
      return this.search(searched, async (take) => {
        for (let at = 0; at < whole.length; at += this.sliceSize) {
          await take(whole.subarray(at, at + this.sliceSize), Math.min(whole.length, at + this.sliceSize));
        }
      }, false, own);
    }
    return this.search(searched, (take) => readInSlices(blob, take, this.sliceSize), false, own);
  }

  // A gzip file: its members' bytes, then, in a picked file, the bytes after the last where a
  // song starts in them, numbered on from the stream's songs, as the command line reads it.
  async gzip(blob, target, depth, picked) {
    const { stream, ended, stop } = gunzippedBlob(blob);
    let count;
    try {
      count = await this.stream(stream, decompressed(this.m, target), depth);
    } finally {
      stop();
    }
    if (!picked || typeof count !== "number") return count;
    const end = await ended;
    if (end >= blob.size) return count;
    return count + await this.plain(blob, decompressed(this.m, target), { blob, first: count, skips: [[0, end]] });
  }

  async readAll(blob) {
    const bytes = new Uint8Array(blob.size);
    await readInSlices(blob, (slice, end) => bytes.set(slice, end - slice.length), this.sliceSize);
    return bytes;
  }

  // Decompressed bytes: a tar's members, a nested ZIP or ISO gathered first, or the bytes.
  async stream(stream, target, depth) {
    const reader = new ByteReader(stream);
    const kind = archiveKind(this.m, await reader.peek(kindBytes(this.m)));
    if (kind !== null && !readKinds.has(kind)) return this.passedOver(target, cannotRead(kind));
    if (kind !== null && kind !== "gzip" && depth >= kMaxArchiveDepth) {
      reader.cancel();
      return this.passedOver(target, `an archive nested more than ${kMaxArchiveDepth} deep`);
    }
    if (kind === "tar") return this.tar(new StreamCursor(reader), target, depth + 1);
    if (kind === "gzip") return this.stream(inflated(() => reader.next(), "gzip"), decompressed(this.m, target), depth);
    if (kind === "zip" || kind === "iso") {
      // Gathered into Blobs of 16 MiB as it comes, which the browser keeps (on disk where
      // large), not in the worker's memory.
      const parts = [];
      let held = [];
      let heldBytes = 0;
      for (let chunk; (chunk = await reader.next());) {
        held.push(chunk);
        heldBytes += chunk.length;
        if (heldBytes < kGatheredPart) continue;
        parts.push(new Blob(held));
        held = [];
        heldBytes = 0;
      }
      parts.push(new Blob(held));
      return this.blob(new Blob(parts), target, depth);
    }
    return this.search(target, (take) => inPieces(() => reader.next(), take), true);
  }

  async zip(blob, target, depth) {
    const window = blob instanceof BytesBlob ? null : new FileWindow(blob);
    return this.members(zipMembers(this.m, blob), target, (entry) => (entry.folder || entry.link ? null : zipMemberBytes(blob, entry, window)), depth);
  }

  async tar(cursor, target, depth) {
    for await (const entry of tarMembers(this.m, cursor)) {
      if (entry.file) await this.member(target, entry.name, entry.member, depth);
    }
  }

  // Each member in turn; `bytesOf(entry)` gives { blob } or { stream } (or null: none to search).
  // The next few members' bytes are asked for ahead, and a small one's read (`read`), as small
  // files are: in a large archive each costs a read or two of the File, milliseconds each.
  async members(listing, target, bytesOf, depth) {
    const entries = await listing;
    const ahead = new Map();
    const askAhead = (from) => {
      for (let at = from; at < Math.min(entries.length, from + kMembersAhead); ++at) {
        if (ahead.has(at)) continue;
        const asked = Promise.resolve(bytesOf(entries[at])).then((bytes) => {
          const small = bytes?.blob && !(bytes.blob instanceof BytesBlob) && bytes.blob.size <= kSmallMember;
          if (small) {
            bytes.read = readWhole(bytes.blob);
            bytes.read.catch(() => {}); // heard where it is taken
          }
          bytes?.inMemory?.catch(() => {}); // likewise
          return bytes;
        });
        asked.catch(() => {});
        ahead.set(at, asked);
      }
    };
    for (const [at, entry] of entries.entries()) {
      askAhead(at);
      const asked = ahead.get(at);
      ahead.delete(at);
      let bytes;
      try {
        bytes = await asked;
      } catch (error) {
        this.warn(`${target.path}/${entry.name}: ${error.message}; passed over`);
        continue;
      }
      if (bytes) await this.member(target, entry.name, bytes, depth);
    }
  }

  async member(outer, given, bytes, depth) {
    const checked = checkMemberPath(this.m, given);
    if (!checked.safe) return this.warn(`${outer.path}/${given}: it ${checked.reason}; passed over`);
    const target = memberTarget(outer, checked.path);
    try {
      if (bytes.inMemory) return await this.blob(new BytesBlob(await bytes.inMemory), target, depth);
      if (bytes.blob) return await this.blob(bytes.blob, target, depth, bytes.read);
      return await this.stream(bytes.stream ?? streamOf(bytes.next), target, depth);
    } catch (error) {
      if (error instanceof ReadError) throw error;
      this.warn(`${target.path}: ${error.message || error}; its songs may be damaged`);
    }
  }
}

// A picked file that is an archive the page can't read: named in the table with why.
export class UnreadableArchive extends Error {}

export { pickedTarget };
