// Writes where the source of the AdLib's chip shipped with the page is to be had, from the
// installed package's own record of it: the LGPL asks that the page say so.
import fs from "node:fs";

const [packageFile, out] = process.argv.slice(2);
const record = JSON.parse(fs.readFileSync(packageFile, "utf8"));
const repository = (record.repository?.url ?? record.repository ?? "").replace(/^git\+/, "");
const lines = [
  `libadlmidi.nuked.slim.core.js and .wasm are ${record.name} ${record.version}, unmodified,`,
  `under the ${record.license} (libadlmidi-js-LICENSE.txt, with GPL-3.txt that it builds on).`,
  `Its source: ${repository}`,
  record.libadlmidi ? `built from libADLMIDI ${record.libadlmidi.version}, commit ${record.libadlmidi.commit}.` : "",
  `The page loads them as files of their own: another build of the same calls can take their place.`,
];
fs.writeFileSync(out, lines.filter(Boolean).join("\n") + "\n");
