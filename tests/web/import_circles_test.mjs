// The circle check (import_circles.mjs) against modules made here: a circle of three and one of
// a module importing itself named, round from where it starts; a diamond, a worker started by
// URL and an import of a package or another folder no circle.
import { findCircles } from "./import_circles.mjs";
import { check, endChecks } from "./page_harness.mjs";

const cases = [
  ["a circle of three", { "a.js": 'import { b } from "./b.js";', "b.js": 'import { c } from "./c.js";\nexport const b = 1;', "c.js": 'import { a } from "./a.js";' }, ["a.js -> b.js -> c.js -> a.js"]],
  ["an import of itself", { "a.js": 'export { x } from "./a.js";' }, ["a.js -> a.js"]],
  ["a circle below a module outside it", { "a.js": 'import "./b.js";', "b.js": 'import {\n  c,\n} from "./c.js";', "c.js": 'import { b } from "./b.js";' }, ["b.js -> c.js -> b.js"]],
  ["a diamond", { "a.js": 'import "./b.js";\nimport "./c.js";', "b.js": 'import "./d.js";', "c.js": 'import "./d.js";', "d.js": "" }, []],
  ["a worker started by URL", { "a.js": 'new Worker(new URL("./b.js", import.meta.url));', "b.js": 'import "./a.js";' }, []],
  ["a package and another folder", { "a.js": 'import x from "x";\nimport "../b.js";\n// import "./b.js"', "b.js": 'import "./a.js";' }, []],
];
for (const [what, files, want] of cases) {
  const got = findCircles(new Map(Object.entries(files))).map((circle) => circle.join(" -> "));
  check(JSON.stringify(got) === JSON.stringify(want), `${what}: ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
}
endChecks(`the circle check holds in ${cases.length} cases`);
