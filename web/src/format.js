// How the page words sizes, durations, loops and names: what the table and the status line show.

export function formatBytes(count) {
  const units = ["bytes", "KiB", "MiB", "GiB", "TiB"];
  let value = count;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    ++unit;
  }
  return unit === 0 ? `${count} bytes` : `${value.toFixed(1)} ${units[unit]}`;
}

export function formatDuration(seconds) {
  const whole = Math.round(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

export function formatLoops(loops) {
  if (!loops) return "";
  if (loops.endless) return "endless";
  return loops.count === 0 ? "" : String(loops.count);
}

export const plural = (count, one, many) => (count === 1 ? `1 ${one}` : `${count} ${many}`);

// The file name a song file gets in a download: the last part of its path in the zip.
export const baseName = (path) => path.slice(path.lastIndexOf("/") + 1);
