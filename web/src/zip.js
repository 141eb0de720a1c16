// A .zip of stored (uncompressed) entries, built as a Blob: the song files are small and
// compress little, and a stored zip needs nothing but a CRC-32 of each.
const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

const kUtf8Flag = 0x0800;
// A fixed date (1980-01-01): the same songs give the same zip.
const kDosDate = (1 << 5) | 1;

// What the local and the central header of an entry share, from the version needed (2.0) to
// the name's length: stored, UTF-8 names.
function putEntryFields(view, at, crc, size, nameSize) {
  view.setUint16(at, 20, true);
  view.setUint16(at + 2, kUtf8Flag, true);
  view.setUint16(at + 4, 0, true); // stored
  view.setUint16(at + 6, 0, true); // time
  view.setUint16(at + 8, kDosDate, true);
  view.setUint32(at + 10, crc, true);
  view.setUint32(at + 14, size, true);
  view.setUint32(at + 18, size, true);
  view.setUint16(at + 22, nameSize, true);
}

// `entries`: [{ name, bytes }] in order. Returns a Blob of the zip; throws past 4 GiB.
export function makeZip(entries) {
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  for (const { name, bytes } of entries) {
    const nameBytes = encoder.encode(name);
    const crc = crc32(bytes);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    putEntryFields(local, 4, crc, bytes.length, nameBytes.length);
    const header = new DataView(new ArrayBuffer(46));
    header.setUint32(0, 0x02014b50, true);
    header.setUint16(4, 20, true); // made by: version 2.0
    putEntryFields(header, 6, crc, bytes.length, nameBytes.length);
    header.setUint32(42, offset, true);
    parts.push(local, nameBytes, bytes);
    central.push(header, nameBytes);
    offset += 30 + nameBytes.length + bytes.length;
    if (offset > 0xffffffff || entries.length > 0xffff) {
      throw new Error("the songs take more than a zip of 4 GiB holds");
    }
  }
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end], { type: "application/zip" });
}
