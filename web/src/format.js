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

// A song's duration as the command line's -v gives it: m:ss.t, tenths rounded from the
// song's 120 Hz ticks (a 1.5 s song is 0:01.5, not 0:02).
export function formatDuration(seconds) {
  const tenths = Math.floor((Math.round(seconds * 120) + 6) / 12);
  return `${Math.floor(tenths / 600)}:${String(Math.floor(tenths / 10) % 60).padStart(2, "0")}.${tenths % 10}`;
}

// A time in the player: m:ss, whole seconds gone.
export function formatClock(seconds) {
  const whole = Math.max(0, Math.floor(seconds));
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
