// The AdLib's sound: the driver's writes rendered on the chip in its worker (opl_worker.js),
// played from the page or written as a .wav of 44,100 Hz, 16-bit stereo.
import { audioBufferToWav } from "spessasynth_lib";

const kSampleRate = 44100;

let worker = null;
let nextId = 0;
const waiting = new Map(); // id: { resolve, reject }
let playing = null; // { context, source }

function chipWorker() {
  if (!worker) {
    worker = new Worker("./opl_worker.js", { type: "module" });
    worker.onmessage = ({ data }) => {
      const job = waiting.get(data.id);
      waiting.delete(data.id);
      if (data.error) job.reject(new Error(`the FM chip failed: ${data.error}`));
      else job.resolve(data);
    };
    worker.onerror = (event) => {
      for (const job of waiting.values()) job.reject(new Error(`the FM chip could not be loaded (${event.message || "its worker failed"})`));
      waiting.clear();
      worker = null;
    };
  }
  return worker;
}

// The song's writes on chip `opl` (2 or 3) to `endTick` and the release after: an AudioBuffer.
export function renderChip(writes, opl, endTick) {
  const id = ++nextId;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    chipWorker().postMessage({ id, writes, opl, endTick }, [writes.buffer]);
  }).then(({ left, right }) => {
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: Math.max(1, left.length), sampleRate: kSampleRate });
    buffer.copyToChannel(left, 0);
    buffer.copyToChannel(right, 1);
    return buffer;
  });
}

export function wavOf(buffer) {
  return audioBufferToWav(buffer, { normalizeAudio: false });
}

// Plays the rendered song; `onEnd` is called when it ends on its own.
export async function playBuffer(buffer, onEnd) {
  stopChip();
  const context = new AudioContext({ sampleRate: kSampleRate });
  await context.resume();
  const source = new AudioBufferSourceNode(context, { buffer });
  source.connect(context.destination);
  const now = { context, source };
  source.onended = () => {
    if (playing !== now) return;
    stopChip();
    onEnd?.();
  };
  playing = now;
  source.start();
}

export function stopChip() {
  if (!playing) return;
  const { context, source } = playing;
  playing = null;
  source.onended = null;
  try {
    source.stop();
  } catch {
    // not started yet
  }
  context.close();
}
