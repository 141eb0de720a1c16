// The AdLib's sound: the driver's writes rendered on the chip in its worker (opl_worker.js), a
// piece at a time; played as the pieces come, or gathered into a .wav of 44,100 Hz, 16-bit
// stereo.
import { audioBufferToWav } from "spessasynth_lib";
import { message } from "./ui.js";

const kSampleRate = 44100;
// How far ahead of the first piece's arrival playback starts: room for the next to be rendered.
const kLeadSeconds = 0.1;

let nextId = 0;
let playing = null; // { context, sources, id }: what plays, and its render

// A worker of the chip and the renders it has been handed, done one after another.
class Chip {
  constructor() {
    this.worker = null;
    this.jobs = new Map(); // id: { piece(left, right), resolve, reject }
  }

  started() {
    if (!this.worker) {
      this.worker = new Worker("./opl_worker.js", { type: "module" });
      this.worker.onmessage = ({ data }) => {
        const job = this.jobs.get(data.id);
        if (!job) return;
        if (data.left) return job.piece(data.left, data.right);
        this.jobs.delete(data.id);
        if (data.error) job.reject(new Error(`the FM chip failed: ${data.error}`));
        else job.resolve();
      };
      this.worker.onerror = (event) => this.end(new Error(`the FM chip could not be loaded (${event.message || "its worker failed"})`));
    }
    return this.worker;
  }

  // Ends the worker and what it was doing: a render no longer wanted is not rendered to its end.
  end(why) {
    this.worker?.terminate();
    this.worker = null;
    for (const job of this.jobs.values()) job.reject(why);
    this.jobs.clear();
  }

  // Renders the song's writes on chip `opl` (2 or 3) to `endTick` and the release after, handing
  // each piece to `piece`; `done` settles once the last is handed on.
  render(writes, opl, endTick, piece) {
    const id = ++nextId;
    const done = new Promise((resolve, reject) => {
      this.jobs.set(id, { piece, resolve, reject });
      this.started().postMessage({ id, writes, opl, endTick }, [writes.buffer]);
    });
    return { id, done };
  }
}

// Playback has a chip of its own, which Stop ends; the .wav files share the other.
const forPlay = new Chip();
const forFiles = new Chip();

// The song's .wav.
export async function chipWav(writes, opl, endTick) {
  const pieces = [];
  await forFiles.render(writes, opl, endTick, (left, right) => pieces.push([left, right])).done;
  const length = pieces.reduce((sum, [left]) => sum + left.length, 0);
  const buffer = new AudioBuffer({ numberOfChannels: 2, length: Math.max(1, length), sampleRate: kSampleRate });
  let at = 0;
  for (const [left, right] of pieces) {
    buffer.copyToChannel(left, 0, at);
    buffer.copyToChannel(right, 1, at);
    at += left.length;
  }
  return audioBufferToWav(buffer, { normalizeAudio: false });
}

// Plays the song as its pieces are rendered, each starting where the one before ends; `onEnd`
// is called when it ends on its own. Settles once it has started.
export async function playChip(writes, opl, endTick, onEnd) {
  stopChip();
  const context = new AudioContext({ sampleRate: kSampleRate });
  await context.resume();
  const now = { context, sources: new Set(), id: 0 };
  playing = now;
  let start = 0; // the context's time at which the next piece starts
  let rendered = false;
  let started;
  const firstPiece = new Promise((resolve) => (started = resolve));
  let playingYet = false;
  const ended = () => {
    if (playing !== now) return;
    stopChip();
    onEnd?.();
  };
  const job = forPlay.render(writes, opl, endTick, (left, right) => {
    if (playing !== now) return;
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: left.length, sampleRate: kSampleRate });
    buffer.copyToChannel(left, 0);
    buffer.copyToChannel(right, 1);
    const source = new AudioBufferSourceNode(context, { buffer });
    source.connect(context.destination);
    start = Math.max(start, context.currentTime + kLeadSeconds);
    source.start(start);
    start += buffer.duration;
    now.sources.add(source);
    source.onended = () => {
      now.sources.delete(source);
      if (rendered && now.sources.size === 0) ended();
    };
    playingYet = true;
    started();
  });
  now.id = job.id;
  // A failure before the first piece fails the play; one after ends it where it has got to.
  const failure = job.done.then(
    () => {
      rendered = true;
      if (now.sources.size === 0) ended(); // a song of no sound at all
      return null;
    },
    (error) => {
      if (playing !== now) return null; // stopped, or another play began
      ended();
      if (!playingYet) return error;
      message(`${error.message || error}`);
      return null;
    },
  );
  const first = await Promise.race([firstPiece.then(() => null), failure]);
  if (first) throw first;
}

export function stopChip() {
  if (!playing) return;
  const { context, sources, id } = playing;
  playing = null;
  if (forPlay.jobs.has(id)) forPlay.end(new Error("stopped"));
  for (const source of sources) {
    source.onended = null;
    source.stop();
  }
  context.close();
}
