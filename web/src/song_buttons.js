// What a click on one of a table's row's buttons does: play or stop its song, or download its
// .xmi, .mid, .wav or .vgm. One listener on the table hears every row's.
import { baseName } from "./format.js";
import { songVgm, songWav } from "./instruments.js";
import { toggleSong } from "./player.js";
import { midiBytes, xmiBlob } from "./song_files.js";
import { songsOfFile } from "./song_list.js";
import { songOf } from "./table.js";
import { busy, download } from "./ui.js";

export function songClicked(event) {
  const element = event.target.closest("button");
  const song = element && songOf(element.closest("[data-song]"));
  if (!song || element.disabled) return;
  const { record } = song;
  if (element.hasAttribute("data-play")) return toggleSong(song);
  const what = element.dataset.download;
  if (what === "xmi") {
    busy(element, "…", async () => download(await xmiBlob(song), baseName(record.file)));
  } else if (what === "mid") {
    busy(element, "…", async () =>
      download(new Blob([await midiBytes(song)], { type: "audio/midi" }), baseName(record.midi_file)),
    );
  } else if (what === "wav") {
    busy(element, "Rendering…", async () => {
      const wavName = baseName(record.midi_file).replace(/\.mid$/, ".wav");
      // One of the songs of its file, as the tags' track total counts them.
      download(await songWav(song, songsOfFile(song.path)), wavName);
    });
  } else if (what === "vgm") {
    busy(element, "…", async () =>
      download(await songVgm(song), baseName(record.midi_file).replace(/\.mid$/, ".vgm")),
    );
  }
}
