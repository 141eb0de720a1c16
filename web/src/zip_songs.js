// "Download all": every song's .xmi and .mid in one zip, each source's in a folder of its own.
// What can't go in is left out and named on the page: a path that would climb out of the folder
// the zip is unpacked into, one of over 65,535 bytes, one the zip holds already (an archive's
// `dup.XMI` and `./dup.XMI`), and what would take the zip past the 4 GiB it holds (a song whose
// FORM length claims gigabytes that its source holds).
import { checkMemberPath } from "./archive_rules.js";
import { core } from "./core.js";
import { xmiBlob, midiBytes } from "./song_files.js";
import { allSongs, zipName } from "./song_list.js";
import { busy, download, message } from "./ui.js";
import { Zip } from "./zip.js";

// The zip named after what was picked.
export async function downloadZip(element) {
  await busy(element, "Packing…", async () => {
    const m = await core();
    const zip = new Zip();
    const add = (name, data) => {
      const checked = checkMemberPath(m, name);
      if (!checked.safe) return message(`${name}: left out of the zip: it ${checked.reason}`);
      const refused = zip.add(checked.path, data);
      if (refused) message(`${name}: left out of the zip: ${refused}`);
    };
    for (const song of allSongs()) {
      add(song.record.file, await xmiBlob(song));
      // A Standard MIDI song is its own .mid: written once.
      if (song.record.midi_file !== null && song.record.midi_file !== song.record.file) {
        const midi = await midiBytes(song);
        if (midi) add(song.record.midi_file, new Blob([midi]));
      }
    }
    download(await zip.blob(), zipName());
  });
}
