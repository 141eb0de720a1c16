// The FM chip, off the page's thread: the driver's timed register writes in, 44,100 Hz stereo
// out. The chip is libADLMIDI's OPL3 emulator (Nuked OPL3), used through its raw register access
// alone: its MIDI player is never asked to play anything. Its loader and WebAssembly are shipped
// beside the page as they come (licences/libadlmidi-js-LICENSE.txt).
import { ChipMessage } from "./worker_messages.js";

const kLoader = "./libadlmidi.nuked.slim.core.js";
// libADLMIDI hands on the chip's sound 3 dB down: the same song's RMS was the command line's
// Nuked OPL3's divided by 1.416, sample against sample correlated at 0.99. Made up here, so that
// the page sounds as loud and its release ends where the command line's does.
const kLevel = Math.SQRT2;
const kNukedFast = 1; // libADLMIDI's Nuked OPL3 1.8, made faster, sample for sample the same

let chipModule = null;

async function chipLibrary() {
  if (!chipModule) {
    const { default: load } = await import(kLoader);
    chipModule = await load();
  }
  return chipModule;
}

// Renders `writes` (tick, register << 8 | value, ...; ticks of the driver's `hertz`) on a fresh
// chip at `rate` frames a second up to `endTick`, then the voices' release, handing each piece
// of the left and right channels from frame `from` on to `take`. `ending` (frames, as --audio's
// rule has them): the render stops at `stop` at the latest (-1: none), and from `fadeStart` (-1:
// none) falls to silence over `fadeFrames`. `release`: the core's blocks of the release and the
// level a block's every sample is under to end it ({ blockFrames, inaudible }), as the command
// line's chip ends it, though a second at the most.
async function render({ writes, opl, endTick, hertz, ending, rate, release, from }, take) {
  const { blockFrames, inaudible } = release;
  // The sound is handed back two seconds at a time, so that playback starts before a long
  // song's end is rendered.
  const pieceFrames = 2 * rate;
  // The driver's ticks (`hertz` a second, the core's) as the chip's frames.
  const frameOf = (tick) => Math.round((tick * rate) / hertz);
  const m = await chipLibrary();
  const player = m._adl_init(rate);
  if (!player) throw new Error("the FM chip could not be started");
  const pcm = m._malloc(blockFrames * 4);
  const stop = ending.stop >= 0 ? ending.stop : Infinity;
  const fadeStart = ending.fadeStart >= 0 ? ending.fadeStart : Infinity;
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
    let left = new Float32Array(pieceFrames);
    let right = new Float32Array(pieceFrames);
    let filled = 0; // of the piece
    const handOn = () => {
      take(filled === pieceFrames ? left : left.slice(0, filled), filled === pieceFrames ? right : right.slice(0, filled));
      left = new Float32Array(pieceFrames);
      right = new Float32Array(pieceFrames);
      filled = 0;
    };
    let frame = 0;
    // Renders `frames` (at most a block, and no more than the piece has room for); the loudest
    // sample, before the fade (the release ends on the chip's own level, as the command line's).
    const block = (frames) => {
      m._adl_generate(player, frames * 2, pcm);
      const samples = new Int16Array(m.HEAP16.buffer, pcm, frames * 2);
      let loudest = 0;
      for (let i = 0; i < frames; ++i) {
        const l = samples[2 * i] * kLevel;
        const r = samples[2 * i + 1] * kLevel;
        loudest = Math.max(loudest, Math.abs(l), Math.abs(r));
        const at = frame + i;
        if (at < from) continue; // before where it is to be heard from: played, not handed on
        // Frame k of the n faded plays at (n - k) / n of its level.
        const gain = at < fadeStart ? 1 : Math.max(0, ending.fadeFrames - (at - fadeStart)) / ending.fadeFrames;
        left[filled] = (l * gain) / 32768;
        right[filled] = (r * gain) / 32768;
        ++filled;
      }
      frame += frames;
      if (filled === pieceFrames) handOn();
      return loudest;
    };
    const renderTo = (end) => {
      for (end = Math.min(end, stop); frame < end;) block(Math.min(end - frame, blockFrames, pieceFrames - filled));
    };
    for (let i = 0; i + 1 < writes.length && frame < stop; i += 2) {
      renderTo(frameOf(writes[i]));
      write(writes[i + 1] >>> 8, writes[i + 1] & 0xff);
    }
    renderTo(frameOf(endTick));
    // Whole blocks, each cut where a piece ends, as quiet as the command line's release needs.
    for (let done = 0; done < rate && frame < stop;) {
      let loudest = 0;
      for (let rest = Math.min(blockFrames, stop - frame); rest > 0;) {
        const frames = Math.min(rest, pieceFrames - filled);
        loudest = Math.max(loudest, block(frames));
        rest -= frames;
      }
      done += blockFrames;
      if (loudest < inaudible) break;
    }
    if (filled > 0) handOn();
  } finally {
    m._free(pcm);
    m._adl_close(player);
  }
}

self.onmessage = async ({ data }) => {
  if (data.type !== ChipMessage.render) return;
  const { id } = data;
  try {
    await render(data, (left, right) => self.postMessage({ type: ChipMessage.piece, id, left, right }, [left.buffer, right.buffer]));
    self.postMessage({ type: ChipMessage.done, id });
  } catch (error) {
    self.postMessage({ type: ChipMessage.failed, id, reason: `${error.message || error}` });
  }
};
