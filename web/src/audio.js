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

// Another SoundFont (.sf2, .sf3, .dls) from the user's disk, for playback and the .wav.
export async function useSoundBank(file) {
  const bytes = await file.arrayBuffer();
  soundBank = { name: file.name, bytes };
  if (player) await player.synth.soundBankManager.addSoundBank(bytes.slice(0), "main");
}

async function startPlayer() {
  if (player) return player;
  const bank = await defaultSoundBank();
  const context = new AudioContext({ sampleRate: kSampleRate });
  await context.audioWorklet.addModule(kProcessor);
  const synth = new WorkletSynthesizer(context);
  synth.connect(context.destination);
  await synth.soundBankManager.addSoundBank(bank.bytes.slice(0), "main");
  await synth.isReady;
  const sequencer = new Sequencer(synth);
  player = { context, synth, sequencer, onEnd: null };
  sequencer.eventHandler.addEvent("songEnded", "sngcut", () => player.onEnd?.());
  return player;
}

// Plays the MIDI file; `onEnd` is called when it ends on its own.
export async function play(midi, onEnd) {
  const p = await startPlayer();
  await p.context.resume();
  p.onEnd = onEnd;
  p.sequencer.loopCount = 0;
  p.sequencer.loadNewSongList([{ binary: midi.slice().buffer, fileName: "song.mid" }]);
  p.sequencer.play();
}

export function stop() {
  stopChip(); // the AdLib's sound, where that is what plays
  if (!player) return;
  player.onEnd = null;
  player.sequencer.pause();
  player.synth.stopAll(true);
}

// The MIDI file rendered offline: 44,100 Hz, 16-bit, stereo, as long as the song and its release.
export async function renderWav(midi, seconds) {
  const bank = await defaultSoundBank();
  const length = Math.ceil((seconds + kReleaseSeconds) * kSampleRate);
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
  return audioBufferToWav(rendered, { normalizeAudio: false });
}
