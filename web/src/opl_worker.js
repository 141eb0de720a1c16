// The FM chip, off the page's thread: the driver's timed register writes in, 44,100 Hz stereo
// out. The chip is libADLMIDI's OPL3 emulator (Nuked OPL3), used through its raw register access
// alone: its MIDI player is never asked to play anything. Its loader and WebAssembly are shipped
// beside the page as they come (licences/libadlmidi-js-LICENSE.txt).
const kLoader = "./libadlmidi.nuked.slim.core.js";
const kSampleRate = 44100;
// The driver's timer, as src/adlib/vgm_file.h has it.
const kDriverHertz = 120.0026;
const kBlockFrames = 1024;
// The release after the last note, as the command line renders it: until a whole block is below
// this (about -60 dBFS of 16-bit samples), a second at the most.
const kInaudible = 33;
const kNukedFast = 1; // libADLMIDI's Nuked OPL3 1.8, made faster, sample for sample the same

let chipModule = null;

async function chipLibrary() {
  if (!chipModule) {
    const { default: load } = await import(kLoader);
    chipModule = await load();
  }
  return chipModule;
}

const frameOf = (tick) => Math.round((tick * kSampleRate) / kDriverHertz);

// Renders `writes` (tick, register << 8 | value, ...) on a fresh chip up to `endTick`, then the
// voices' release; the left and right channels.
async function render(writes, opl, endTick) {
  const m = await chipLibrary();
  const player = m._adl_init(kSampleRate);
  if (!player) throw new Error("the FM chip could not be started");
  const pcm = m._malloc(kBlockFrames * 4);
  try {
    m._adl_setNumChips(player, 1);
    m._adl_switchEmulator(player, kNukedFast);
    m._adl_reserveChipChannels(player, 0, 0x7fffff); // the player keeps its hands off
    const write = (reg, value) => m._adl_rt_rawOPL3(player, 0, reg, value);
    // An OPL2 is an OPL3 in its first mode: each voice heard on both sides, no pan bits needed.
    if (opl === 2) {
      write(0x105, 0);
      write(0x104, 0);
    }
    const most = frameOf(endTick) + kSampleRate;
    const left = new Float32Array(most);
    const right = new Float32Array(most);
    let frame = 0;
    const generate = (frames) => {
      m._adl_generate(player, frames * 2, pcm);
      const samples = new Int16Array(m.HEAP16.buffer, pcm, frames * 2);
      let loudest = 0;
      for (let i = 0; i < frames; ++i) {
        const l = samples[2 * i];
        const r = samples[2 * i + 1];
        left[frame + i] = l / 32768;
        right[frame + i] = r / 32768;
        loudest = Math.max(loudest, Math.abs(l), Math.abs(r));
      }
      frame += frames;
      return loudest;
    };
    const renderTo = (end) => {
      while (frame < end) generate(Math.min(end - frame, kBlockFrames));
    };
    for (let i = 0; i + 1 < writes.length; i += 2) {
      renderTo(frameOf(writes[i]));
      write(writes[i + 1] >>> 8, writes[i + 1] & 0xff);
    }
    renderTo(frameOf(endTick));
    for (let done = 0; done < kSampleRate && frame + kBlockFrames <= most; done += kBlockFrames) {
      if (generate(kBlockFrames) < kInaudible) break;
    }
    return { left: left.slice(0, frame), right: right.slice(0, frame) };
  } finally {
    m._free(pcm);
    m._adl_close(player);
  }
}

self.onmessage = async ({ data: { id, writes, opl, endTick } }) => {
  try {
    const { left, right } = await render(writes, opl, endTick);
    self.postMessage({ id, left, right }, [left.buffer, right.buffer]);
  } catch (error) {
    self.postMessage({ id, error: `${error.message || error}` });
  }
};
