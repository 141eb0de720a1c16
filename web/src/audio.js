// Playback and the .wav, through a SoundFont synthesizer running in an AudioWorklet: the GM
// SoundFont shipped beside the page unless the user loads another.
import { WorkletSynthesizer, Sequencer, audioBufferToWav } from "spessasynth_lib";
import { BasicMIDI } from "spessasynth_core";
import { stopChip } from "./opl_sound.js";

const kProcessor = "./spessasynth_processor.min.js";
const kSampleRate = 44100;
// What follows the song's last event: its notes' release and the reverb's tail.
export const kReleaseSeconds = 2;

let soundBank = null; // { name, bytes: ArrayBuffer }
let player = null; // { context, synth, sequencer }

export async function defaultSoundBank() {
  if (!soundBank) {
    const response = await fetch("./TimGM6mb.sf2");
    if (!response.ok) throw new Error(`the SoundFont could not be loaded (${response.status})`);
    soundBank = { name: "TimGM6mb", bytes: await response.arrayBuffer() };
  }
  return soundBank;
}

// Whether the bytes begin as a SoundFont (RIFF sfbk: .sf2, .sf3) or a DLS bank does: the
// synthesizer waits for ever on anything else, so it is never handed it.
export function isSoundBank(bytes) {
  const head = new Uint8Array(bytes, 0, Math.min(12, bytes.byteLength));
  const text = String.fromCharCode(...head);
  return text.startsWith("RIFF") && (text.slice(8) === "sfbk" || text.slice(8) === "DLS ");
}

// Another SoundFont (.sf2, .sf3, .dls) from the user's disk, for playback and the .wav; the one
// in use stays where this one is not a SoundFont.
export async function useSoundBank(file) {
  const bytes = await file.arrayBuffer();
  if (!isSoundBank(bytes)) throw new Error("not a SoundFont");
  if (player) await player.synth.soundBankManager.addSoundBank(bytes.slice(0), "main");
  soundBank = { name: file.name, bytes };
}

async function startPlayer() {
  if (player) return player;
  const bank = await defaultSoundBank();
  const context = new AudioContext({ sampleRate: kSampleRate });
  await context.audioWorklet.addModule(kProcessor);
  const synth = new WorkletSynthesizer(context);
  // The fade of an endless loop is a gain after the synthesizer, set as the song plays.
  const gain = context.createGain();
  synth.connect(gain);
  gain.connect(context.destination);
  await synth.soundBankManager.addSoundBank(bank.bytes.slice(0), "main");
  await synth.isReady;
  const sequencer = new Sequencer(synth);
  player = { context, synth, sequencer, gain, onEnd: null, fading: 0 };
  sequencer.eventHandler.addEvent("songEnded", "sngcut", () => player.onEnd?.());
  return player;
}

// The fade's gain at `time` into a song whose fade begins at `start` and lasts `length` s.
export const fadeGain = (time, start, length) => Math.min(1, Math.max(0, (start + length - time) / length));

// Follows the song's time with the fade's gain, and ends the song where the fade does.
function followFade(p, start, length) {
  clearInterval(p.fading);
  p.gain.gain.cancelScheduledValues(0);
  p.gain.gain.value = 1;
  if (start === null) return;
  p.fading = setInterval(() => {
    const time = p.sequencer.currentTime;
    if (time >= start + length) return p.onEnd?.();
    // Ramped to where it will be at the next look, so that it falls smoothly.
    p.gain.gain.linearRampToValueAtTime(fadeGain(time + 0.1, start, length), p.context.currentTime + 0.1);
  }, 100);
}

// Plays the song (heardSong()); `onEnd` is called when it ends on its own, or its fade does.
export async function play(heard, onEnd, fadeSeconds) {
  const p = await startPlayer();
  await p.context.resume();
  p.onEnd = onEnd;
  p.sequencer.loopCount = 0;
  p.sequencer.loadNewSongList([{ binary: heard.midi.slice().buffer, fileName: "song.mid" }]);
  p.sequencer.play();
  followFade(p, heard.fadeStart, fadeSeconds);
}

// Where the song playing is and how long it is, in seconds; null when nothing plays.
export function playbackTime() {
  if (!player || player.onEnd === null) return null;
  return { current: player.sequencer.currentTime, duration: player.sequencer.duration };
}

export function seek(seconds) {
  if (player) player.sequencer.currentTime = seconds;
}

export function stop() {
  stopChip(); // the AdLib's sound, where that is what plays
  if (!player) return;
  player.onEnd = null;
  clearInterval(player.fading);
  player.sequencer.pause();
  player.synth.stopAll(true);
}

// The song (heardSong()) rendered offline: 44,100 Hz, 16-bit, stereo, as long as the song and
// its release, or an endless loop's passes and their fade over the music, as --audio=wav makes
// it: frame k of the n faded at (n - k) / n of its level, the file ending with the fade.
export async function renderWav(heard, fadeSeconds) {
  const bank = await defaultSoundBank();
  const midi = heard.midi;
  const seconds = heard.fadeStart === null ? heard.seconds + kReleaseSeconds : heard.fadeStart + fadeSeconds;
  const length = Math.ceil(seconds * kSampleRate);
  const context = new OfflineAudioContext({
    numberOfChannels: 2,
    sampleRate: kSampleRate,
    length,
  });
  await context.audioWorklet.addModule(kProcessor);
  const synth = new WorkletSynthesizer(context);
  synth.connect(context.destination);
  await synth.startOfflineRender({
    midiSequence: BasicMIDI.fromArrayBuffer(midi.slice().buffer, "song.mid"),
    soundBankList: [{ bankOffset: 0, soundBankBuffer: bank.bytes.slice(0) }],
    loopCount: 0,
    sequencerOptions: { skipToFirstNoteOn: false },
  });
  const rendered = await context.startRendering();
  synth.destroy();
  if (heard.fadeStart !== null) {
    const start = Math.floor(heard.fadeStart * kSampleRate);
    const frames = length - start;
    for (let channel = 0; channel < rendered.numberOfChannels; ++channel) {
      const samples = rendered.getChannelData(channel);
      for (let k = 0; k < frames; ++k) samples[start + k] *= (frames - k) / frames;
    }
  }
  return audioBufferToWav(rendered, { normalizeAudio: false });
}
