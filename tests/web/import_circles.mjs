// Whether the page's modules import one another in a circle: each file's static imports of the
// files beside it ("./name.js") followed, and every circle found named, as a -> b -> a. A circle
// makes a module run before those it imports are ready, and ties views to what they show.
// usage: node tests/web/import_circles.mjs FOLDER...   (status 1 where there is a circle)
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

// The files `source` imports statically from its own folder, by name.
export function importsOf(source) {
  const found = [];
  for (const [, name] of source.matchAll(/^\s*(?:import|export)\b[^;"']*?["']\.\/([^"']+)["']/gm)) found.push(name);
  return found;
}

// Every circle among `modules` (name: source), each once, from its first name in order, as the
// list of names round it.
export function findCircles(modules) {
  const edges = new Map([...modules].map(([name, source]) => [name, importsOf(source).filter((to) => modules.has(to))]));
  const circles = [];
  const done = new Set();
  const onPath = [];
  const visit = (name) => {
    const at = onPath.indexOf(name);
    if (at >= 0) return circles.push([...onPath.slice(at), name]);
    if (done.has(name)) return;
    onPath.push(name);
    for (const to of edges.get(name)) visit(to);
    onPath.pop();
    done.add(name);
  };
  for (const name of [...modules.keys()].sort()) visit(name);
  return circles;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  let status = 0;
  for (const folder of process.argv.slice(2)) {
    const names = fs.readdirSync(folder).filter((name) => /\.m?js$/.test(name));
    const modules = new Map(names.map((name) => [name, fs.readFileSync(path.join(folder, name), "utf8")]));
    for (const circle of findCircles(modules)) {
      console.error(`${folder}: modules import one another in a circle: ${circle.join(" -> ")}`);
      status = 1;
    }
    if (status === 0) console.log(`${folder}: ${names.length} modules, no circle`);
  }
  process.exit(status);
}
