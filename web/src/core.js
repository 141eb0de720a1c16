// The WebAssembly core (web/bindings.cpp): a file's songs found slice by slice, and each song's
// .xmi and .mid bytes, exactly as the command line makes them.
import loadCore from "./sngcut.mjs";
import { ownBytes } from "./own_bytes.js";

let loading;
export function core() {
  loading ??= loadCore();
  return loading;
}

function withString(m, text, use) {
  const size = m.lengthBytesUTF8(text) + 1;
  const at = m._malloc(size);
  m.stringToUTF8(text, at, size);
  try {
    return use(at);
  } finally {
    m._free(at);
  }
}

// The formats a scan looks for, a bit each as the core takes them: XMIDI alone, or all five.
export const kXmiOnly = 1;
export const kAllFormats = 31;

// Where a song's data begins in its source: an XMIDI song's FORM data after the chunk's 8-byte
// header, another format's file at its own start.
export const dataStart = (record) => record.form_offset + (record.format && record.format !== "xmi" ? 0 : 8);

// A string in the core's memory for `use`, or a null pointer for null.
const withText = (m, text, use) => (text === null || text === undefined ? use(0) : withString(m, text, use));

// A scan over one source, fed its slices in order. For an archive's member, `archive` and
// `member` name it in the JSON; `namedAfter` is what its song files are named after where not
// the source; `keep` hands back each song's FORM data beside its record.
export class Scan {
  constructor(m, { source, folder, minimum, all, formats = kXmiOnly, archive = null, member = null, namedAfter = null, keep = false }) {
    this.m = m;
    this.handle = withString(m, source, (s) =>
      withString(m, folder, (f) => m._sngcut_scan_new(s, f, minimum, all ? 1 : 0)),
    );
    if (formats !== kXmiOnly) m._sngcut_scan_formats(this.handle, minimum, all ? 1 : 0, formats);
    if (archive !== null || namedAfter !== null || keep) {
      withText(m, archive, (a) => withText(m, member, (p) => withText(m, namedAfter, (n) =>
        m._sngcut_scan_member(this.handle, a, p, n, keep ? 1 : 0))));
    }
    this.keep = keep;
    this.taken = 0;
  }

  // The scan is of a file's own bytes (own_bytes.js); whether they are worth a search.
  own(own) {
    return ownBytes(this.m, this.handle, own);
  }

  // Searches the next slice of the source; returns the songs whose bytes are now all in.
  push(bytes) {
    const at = this.m._sngcut_scan_slice(this.handle, bytes.length);
    this.m.HEAPU8.set(bytes, at);
    this.m._sngcut_scan_push(this.handle);
    return this.records();
  }

  finish() {
    this.m._sngcut_scan_finish(this.handle);
    const last = this.records();
    this.heldBack = this.m._sngcut_scan_held_back(this.handle); // the songs under the minimum
    this.m._sngcut_scan_delete(this.handle);
    this.handle = 0;
    return last;
  }

  close() {
    if (this.handle) this.m._sngcut_scan_delete(this.handle);
    this.handle = 0;
  }

  // The new songs' records, and where kept their FORM data (in `kept`, in the same order).
  records() {
    const found = [];
    const count = this.m._sngcut_scan_records(this.handle);
    for (; this.taken < count; ++this.taken) {
      const text = this.m.UTF8ToString(this.m._sngcut_scan_record(this.handle, this.taken));
      const record = JSON.parse(text);
      if (this.keep) {
        const at = this.m._sngcut_scan_kept_data(this.handle, this.taken);
        record.kept = this.m.HEAPU8.slice(at, at + this.m._sngcut_scan_kept_size(this.handle, this.taken));
      }
      found.push(record);
    }
    return found;
  }
}

// The 42 bytes in front of a song's FORM data in its .xmi file, and whether a pad byte follows.
export function xmiFrame(m, formLength) {
  const at = m._malloc(42);
  try {
    m._sngcut_xmi_header(formLength, at);
    return { header: m.HEAPU8.slice(at, at + 42), pad: m._sngcut_needs_pad(formLength) === 1 };
  } finally {
    m._free(at);
  }
}

// The .mid of a song's FORM data, or null where it holds nothing to play.
export function midiOf(m, formData) {
  const at = m._malloc(Math.max(1, formData.length));
  try {
    m.HEAPU8.set(formData, at);
    const smf = m._sngcut_midi(at, formData.length);
    if (!smf) return null;
    const data = m._sngcut_bytes_data(smf);
    const bytes = m.HEAPU8.slice(data, data + m._sngcut_bytes_size(smf));
    m._sngcut_bytes_delete(smf);
    return bytes;
  } finally {
    m._free(at);
  }
}

// The .mid a song is played and rendered from, as --audio plays it: --midi --gm with an endless
// loop played twice, then on through a fade of `fadeSeconds`; its End of Track and where those
// two passes end, in ticks (ticksPerSecond()'s; -1: no endless loop); null where the song holds
// nothing to play.
export function heardMidi(m, formData, fadeSeconds) {
  const at = m._malloc(Math.max(1, formData.length));
  const ticks = m._malloc(16); // two doubles, as malloc aligns them
  try {
    m.HEAPU8.set(formData, at);
    const smf = m._sngcut_midi_heard(at, formData.length, 0, fadeSeconds, ticks);
    if (!smf) return null;
    const data = m._sngcut_bytes_data(smf);
    const bytes = m.HEAPU8.slice(data, data + m._sngcut_bytes_size(smf));
    m._sngcut_bytes_delete(smf);
    const [endTicks, passesEnd] = new Float64Array(m.HEAPU8.buffer, ticks, 2);
    return { bytes, endTicks, passesEnd };
  } finally {
    m._free(at);
    m._free(ticks);
  }
}

// How a render of the song ends at `rate` frames a second, cut at `maxLength` seconds, its music
// ending at `musicEndTicks` (-1: the MIDI file's end), by --audio's rule
// (web/audio_bindings.cpp), in frames: { fadeStart (-1: none), fadeFrames, stop
// (where it ends at the latest), stopIsCut (the stop is the longest a render lasts: a song that
// ends before it is not cut), quietAfter, endlessPlays, musicEnd and passesEnd (ticks; -1: no
// endless loop) }; null where the song holds nothing to play.
export function audioEnding(m, formData, rate, maxLength, musicEndTicks = -1) {
  const at = m._malloc(Math.max(1, formData.length));
  const out = m._malloc(8 * 8);
  try {
    m.HEAPU8.set(formData, at);
    if (!m._sngcut_audio_ending(at, formData.length, rate, maxLength, musicEndTicks, out)) return null;
    const [fadeStart, fadeFrames, stop, stopIsCut, quietAfter, endlessPlays, musicEnd, passesEnd] = new Float64Array(m.HEAPU8.buffer, out, 8);
    return { fadeStart, fadeFrames, stop, stopIsCut: stopIsCut === 1, quietAfter, endlessPlays, musicEnd, passesEnd };
  } finally {
    m._free(at);
    m._free(out);
  }
}

// XMIDI's ticks a second, in which the .mid files and the renders' plans count.
export const ticksPerSecond = (m) => m._sngcut_ticks_per_second();

// The fade of an endless loop and the longest a render lasts, in seconds, unless told otherwise.
export const audioDefaults = (m) => ({ fadeSeconds: m._sngcut_audio_fade_seconds(), maxLength: m._sngcut_audio_max_length_seconds() });

// The tags --audio gives song `index` (from 0) of the `count` found in the file named `fileName`,
// in `album`, at `position` with `length` bytes: { title, album, track_number, comment }.
export function audioTags(m, { album, fileName, index, count, position, length }) {
  return withString(m, album, (a) => withString(m, fileName, (f) =>
    JSON.parse(m.UTF8ToString(m._sngcut_audio_tags(a, f, index, count, position, length)))));
}
