// The sources picked or dropped: each File with its path as the command line's -r names it
// (below the folder given), and the folder of its own its songs get in the zip.

// The sources in order of their paths, each folder told apart from one of the same path.
export function namedSources(entries) {
  const taken = new Set();
  return entries
    .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0))
    .map(({ file, path }) => {
      let folder = path;
      for (let n = 2; taken.has(folder); ++n) folder = `${path} (${n})`;
      taken.add(folder);
      return { file, path, folder };
    });
}

const belowFolder = (path) => (path.includes("/") ? path.slice(path.indexOf("/") + 1) : path);

// The files of an <input type=file>: those of a folder named below it, others by their names.
export function pickedEntries(fileList) {
  return [...fileList].map((file) => ({
    file,
    path: file.webkitRelativePath ? belowFolder(file.webkitRelativePath) : file.name,
  }));
}

// The files of a dropped item: a file, or every file below a folder.
async function entriesOf(entry, prefix) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    return [{ file, path: prefix + entry.name }];
  }
  const reader = entry.createReader();
  const children = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    children.push(...batch);
  }
  const found = [];
  for (const child of children) found.push(...(await entriesOf(child, `${prefix}${entry.name}/`)));
  return found;
}

// The files of a drop; `failed(name, error)` hears of an item that can't be read.
export async function droppedEntries(dataTransfer, failed) {
  const items = [...dataTransfer.items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
  if (items.length === 0) return pickedEntries(dataTransfer.files);
  const found = [];
  for (const entry of items) {
    try {
      // A dropped folder's files are named below it, as -r names them.
      const files = await entriesOf(entry, "");
      found.push(...(entry.isFile ? files : files.map((f) => ({ ...f, path: belowFolder(f.path) }))));
    } catch (error) {
      failed(entry.name, error);
    }
  }
  return found;
}
