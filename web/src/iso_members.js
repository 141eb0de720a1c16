// An ISO 9660 image's files from its directory records, read in slices of the Blob: each file a
// slice of the image, in the order their data lies in it, as the command line's reader takes
// them. Names as Rock Ridge gives them, else Joliet's, else the plain ones less ";1".
import { ArchiveError } from "./zip_members.js";
import { memberName } from "./archive_rules.js";

const kSector = 2048;
const u16 = (b, at) => b[at] | (b[at + 1] << 8);
const u32 = (b, at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) + b[at + 3] * 2 ** 24;

async function bytesAt(blob, start, length) {
  return new Uint8Array(await blob.slice(start, start + length).arrayBuffer());
}

// The System Use entries of a record (Rock Ridge's), continuation areas followed.
async function systemUse(m, blob, blockSize, area, skip) {
  const found = { name: null, relocated: false, child: null, rockRidge: false };
  let name = [];
  let pending = [area.subarray(skip)];
  for (let hops = 0; pending.length > 0 && hops < 16; ++hops) {
    const bytes = pending.shift();
    for (let at = 0; at + 4 <= bytes.length;) {
      const length = bytes[at + 2];
      if (length < 4 || at + length > bytes.length) break;
      const tag = String.fromCharCode(bytes[at], bytes[at + 1]);
      if (tag === "NM") {
        name.push(...bytes.subarray(at + 5, at + length));
        found.rockRidge = true;
      } else if (tag === "RE") found.relocated = true;
      else if (tag === "CL") found.child = u32(bytes, at + 4);
      else if (tag === "PX" || tag === "RR" || tag === "SP") found.rockRidge = true;
      else if (tag === "CE") {
        pending.push(await bytesAt(blob, u32(bytes, at + 4) * blockSize + u32(bytes, at + 12), u32(bytes, at + 20)));
      }
      at += length;
    }
  }
  if (name.length > 0) found.name = memberName(m, Uint8Array.from(name));
  return found;
}

// The records of the directory at `extent`, `size` bytes long, but "." and "..".
async function records(blob, blockSize, extent, size) {
  const bytes = await bytesAt(blob, extent * blockSize, size);
  const found = [];
  for (let at = 0; at < bytes.length;) {
    const length = bytes[at];
    if (length === 0) {
      at = (Math.floor(at / kSector) + 1) * kSector; // records never cross a sector
      continue;
    }
    if (at + length > bytes.length || length < 34) break;
    const nameLength = bytes[at + 32];
    const name = bytes.subarray(at + 33, at + 33 + nameLength);
    const useStart = at + 33 + nameLength + (nameLength % 2 === 0 ? 1 : 0);
    found.push({
      extent: u32(bytes, at + 2),
      size: u32(bytes, at + 10),
      folder: (bytes[at + 25] & 2) !== 0,
      dot: nameLength === 1 && name[0] <= 1,
      first: name[0] === 0,
      name,
      use: bytes.subarray(useStart, at + length),
    });
    at += length;
  }
  return found;
}

function plainName(m, bytes, joliet) {
  let name;
  if (joliet) {
    name = "";
    for (let i = 0; i + 1 < bytes.length; i += 2) name += String.fromCharCode((bytes[i] << 8) | bytes[i + 1]);
  } else name = memberName(m, bytes);
  name = name.replace(/;\d*$/, "");
  return joliet ? name : name.replace(/\.$/, "");
}

// Every file: { name, start, size } in the order of its data; `m` is the core, whose rules name
// them.
export async function isoMembers(m, blob) {
  let primary = null;
  let joliet = null;
  for (let sector = 16; sector < 64; ++sector) {
    const descriptor = await bytesAt(blob, sector * kSector, kSector);
    if (descriptor.length < kSector || String.fromCharCode(...descriptor.subarray(1, 6)) !== "CD001") break;
    if (descriptor[0] === 255) break;
    if (descriptor[0] === 1 && !primary) primary = descriptor;
    const escape = descriptor.subarray(88, 91);
    if (descriptor[0] === 2 && escape[0] === 0x25 && escape[1] === 0x2f && [0x40, 0x43, 0x45].includes(escape[2])) joliet = descriptor;
  }
  if (!primary) throw new ArchiveError("an ISO 9660 image without its primary volume descriptor");
  const blockSize = u16(primary, 128) || kSector;
  const rootOf = (descriptor) => ({ extent: u32(descriptor, 158), size: u32(descriptor, 166) });
  // Rock Ridge is told by the root's "." record; its SP entry says how many bytes to skip.
  const root = rootOf(primary);
  const [dot] = await records(blob, blockSize, root.extent, Math.min(root.size, kSector));
  const rockRidge = dot ? (await systemUse(m, blob, blockSize, dot.use, 0)).rockRidge : false;
  const useJoliet = !rockRidge && joliet !== null;
  const start = useJoliet ? rootOf(joliet) : root;
  const files = [];
  const seen = new Set();
  const walk = async (extent, size, prefix, depth) => {
    if (depth > 64 || seen.has(extent)) return;
    seen.add(extent);
    for (const record of await records(blob, blockSize, extent, size)) {
      if (record.dot) continue;
      const use = rockRidge ? await systemUse(m, blob, blockSize, record.use, 0) : {};
      if (use.relocated) continue; // shown where its CL entry points from
      const name = use.name ?? plainName(m, record.name, useJoliet);
      if (use.child !== null && use.child !== undefined) {
        const [self] = await records(blob, blockSize, use.child, kSector);
        if (self) await walk(use.child, self.size, `${prefix}${name}/`, depth + 1);
      } else if (record.folder) await walk(record.extent, record.size, `${prefix}${name}/`, depth + 1);
      else files.push({ name: prefix + name, start: record.extent * blockSize, size: record.size });
    }
  };
  await walk(start.extent, start.size, "", 0);
  // Records that name one extent are hard links to one file: searched once, under the name met
  // first, as the command line's reader gives the others as links to it (an image of hundreds of
  // names for one extent is no bigger for them).
  const named = new Set();
  return files.sort((a, b) => a.start - b.start).filter((file) => {
    if (file.size === 0) return true;
    if (named.has(file.start)) return false;
    named.add(file.start);
    return true;
  });
}
