// The AdLib driver's model in the WebAssembly core (web/adlib_bindings.cpp): a timbre bank read
// from a file's bytes, and a song played through the driver into the chip's timed register
// writes or the VGM file of them, as the command line's --synth=adlib and --audio=vgm make them.

// With the bytes copied into the core's memory for the call.
function withBytes(m, bytes, use) {
  const at = m._malloc(Math.max(1, bytes.length));
  try {
    m.HEAPU8.set(bytes, at);
    return use(at);
  } finally {
    m._free(at);
  }
}

// With the text copied into the core's memory, ending in a zero, for the call.
function withText(m, text, use) {
  const size = m.lengthBytesUTF8(text) + 1;
  const at = m._malloc(size);
  try {
    m.stringToUTF8(text, at, size);
    return use(at);
  } finally {
    m._free(at);
  }
}

// The driver's timer, in ticks a second: the writes' ticks are its.
export const driverHertz = (m) => m._sngcut_adlib_driver_hertz();

// How the command line's chip ends its release after the last note: rendered in blocks of
// `blockFrames`, until every sample of one is below `inaudible` (of 16-bit samples).
export const chipRelease = (m) => ({ blockFrames: m._sngcut_adlib_block_frames(), inaudible: m._sngcut_adlib_inaudible() });

// A bank in the core; `named_opl`: its file is a *.OPL, which plays on OPL3. Throws, saying why,
// where the bytes are no bank.
export class TimbreBank {
  constructor(m, bytes, namedOpl) {
    this.m = m;
    this.handle = withBytes(m, bytes, (at) => m._sngcut_adlib_bank_new(at, bytes.length, namedOpl ? 1 : 0));
    if (!this.handle) throw new Error(m.UTF8ToString(m._sngcut_adlib_bank_problem()));
    this.timbres = m._sngcut_adlib_bank_timbres(this.handle);
    this.chip = m._sngcut_adlib_bank_chip(this.handle); // 2 or 3, where none is chosen
  }

  close() {
    if (this.handle) this.m._sngcut_adlib_bank_delete(this.handle);
    this.handle = 0;
  }

  // The song's FORM data played on `opl` (2, 3, or 0 for the bank's chip), an endless loop
  // `plays` times, ended at `lastTick` at the latest: { writes: Uint32Array of (tick, register
  // << 8 | value), summary: {playable, cut, chip, end_tick, lists_timbres, missing: [[patch,
  // bank]], used} }.
  play(formData, opl, plays, lastTick) {
    const m = this.m;
    const played = withBytes(m, formData, (at) => m._sngcut_adlib_play(this.handle, at, formData.length, opl, plays, lastTick));
    try {
      const summary = JSON.parse(m.UTF8ToString(m._sngcut_adlib_summary(played)));
      const from = m._sngcut_adlib_writes(played) >>> 2;
      const writes = m.HEAPU32.slice(from, from + m._sngcut_adlib_writes_size(played));
      return { writes, summary };
    } finally {
      m._sngcut_adlib_play_delete(played);
    }
  }

  // The song's VGM file, or null where it holds nothing to play: ended at `maxSeconds`, faded
  // into that cut over `fadeSeconds`, its tag naming song `index` of the file `fileName` in
  // `album` at `position` with `length` bytes, as the command line names it.
  vgm(formData, opl, { album, fileName, index, position, length }, maxSeconds, fadeSeconds) {
    const m = this.m;
    const file = withText(m, album, (albumAt) => withText(m, fileName, (nameAt) =>
      withBytes(m, formData, (at) => m._sngcut_adlib_vgm(this.handle, at, formData.length, opl,
        albumAt, nameAt, index, position, length, maxSeconds, fadeSeconds))));
    if (!file) return null;
    const data = m._sngcut_bytes_data(file);
    const bytes = m.HEAPU8.slice(data, data + m._sngcut_bytes_size(file));
    m._sngcut_bytes_delete(file);
    return bytes;
  }
}
