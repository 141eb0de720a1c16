// The AdLib's sound: the driver's writes rendered on the chip in its worker (opl_worker.js), a
// piece at a time, ending as --audio's rule has it (cut at the longest a render lasts, faded);
// played as the pieces come (from where the player seeks to), or gathered into a .wav of
// 44,100 Hz, 16-bit stereo.
import { message } from "./ui.js";
import { wavFile } from "./wav_writer.js";
import { ChipMessage } from "./worker_messages.js";

const kSampleRate = 44100;
// How far ahead of the first piece's arrival playback starts: room for the next to be rendered.
const kLeadSeconds = 0.1;

let nextId = 0;
let playing = null; // { context, sources, id, song, startedAt, from }: what plays, and its render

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
        if (data.type === ChipMessage.piece) return job.piece(data.left, data.right);
        this.jobs.delete(data.id);
        if (data.type === ChipMessage.failed) job.reject(new Error(`the FM chip failed: ${data.reason}`));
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

  // Renders the song's writes on chip `opl` (2 or 3) to `endTick` and the release after, ended
  // as `ending` says, handing each piece from frame `from` on to `piece`; `done` settles once
  // the last is handed on.
  render({ writes, opl, endTick, hertz, ending, rate, release }, from, piece) {
    const id = ++nextId;
    const done = new Promise((resolve, reject) => {
      this.jobs.set(id, { piece, resolve, reject });
      const copy = writes.slice(); // the song's are kept, for a seek to render again
      this.started().postMessage({ type: ChipMessage.render, id, writes: copy, opl, endTick, hertz, ending, rate, release, from }, [copy.buffer]);
    });
    return { id, done };
  }
}

// Playback has a chip of its own, which Stop ends; the .wav files share the other.
const forPlay = new Chip();
const forFiles = new Chip();

// The song's .wav: `song` is { writes, opl, endTick, hertz (the driver's ticks a second), ending
// (core.js's audioEnding()), rate (the frames a second the ending counts), release
// (adlib_core.js's chipRelease()) },
// tagged with `tags`.
export async function chipWav(song, tags) {
  const pieces = [];
  await forFiles.render(song, 0, (left, right) => pieces.push([left, right])).done;
  const length = pieces.reduce((sum, [left]) => sum + left.length, 0);
  const left = new Float32Array(length);
  const right = new Float32Array(length);
  let at = 0;
  for (const [l, r] of pieces) {
    left.set(l, at);
    right.set(r, at);
    at += l.length;
  }
  return wavFile(left, right, kSampleRate, tags);
}

// Plays the song (as chipWav() takes it) from `seconds` in, as its pieces are rendered, each
// starting where the one before ends; `onEnd` is called when it ends on its own. Settles once it
// has started.
export async function playChip(song, onEnd, seconds = 0) {
  stopChip();
  const context = new AudioContext({ sampleRate: kSampleRate });
  const from = Math.max(0, Math.round(seconds * kSampleRate));
  const now = { context, sources: new Set(), id: 0, song, onEnd, from, startedAt: null };
  playing = now; // at once: where it plays is asked while it starts
  await context.resume();
  if (playing !== now) return; // stopped, or sought again, meanwhile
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
  const job = forPlay.render(song, from, (left, right) => {
    if (playing !== now) return;
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: left.length, sampleRate: kSampleRate });
    buffer.copyToChannel(left, 0);
    buffer.copyToChannel(right, 1);
    const source = new AudioBufferSourceNode(context, { buffer });
    source.connect(context.destination);
    start = Math.max(start, context.currentTime + kLeadSeconds);
    if (now.startedAt === null) now.startedAt = start;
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

// Where the chip's song playing is, in seconds; null where none plays. Where it has been sought
// to until its sound there comes.
export function chipTime() {
  if (!playing) return null;
  const { context, startedAt, from } = playing;
  const since = startedAt === null ? 0 : Math.max(0, context.currentTime - startedAt);
  return from / kSampleRate + since;
}

// Plays the chip's song from `seconds` in, rendered again from its start (the chip's state there
// is all that went before); false where the chip plays nothing.
export function seekChip(seconds) {
  if (!playing) return false;
  const { song, onEnd } = playing;
  playChip(song, onEnd, seconds).catch((error) => message(`${error.message || error}`));
  return true;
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
