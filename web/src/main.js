// The page: files picked or dropped, each read in slices through the core, a table of their
// songs, and each song's downloads and playback. Nothing leaves the machine: the page fetches
// only its own files. This file wires the page's controls to the pieces that do the work.
//
// Hooks the end-to-end tests rely on, kept stable: document.documentElement.dataset.state is
// idle, working, then done; each song is an element [data-song] with data-source,
// data-position, data-length, data-duration (seconds), holding [data-download=xmi|mid|wav|vgm]
// and [data-play]; a source that can't be read is a row [data-unreadable] (its path) saying why;
// the page's [data-download=zip]; the player's bar [data-now-playing] (player.js), the playing row
// data-playing; #instruments (gm, adlib), #bank (a timbre bank's file), #opl (0 the bank's chip,
// 2, 3). "?slice=N" reads files N bytes at a time; "?max-length=S" cuts every render at S seconds
// (the command line's --max-length; an hour unless given).
import { core } from "./core.js";
import { useSoundBank } from "./audio.js";
import { chooseInstruments, chooseChip, isTimbreBank, useTimbreBank } from "./instruments.js";
import { startPlayer } from "./player.js";
import { startRolls } from "./roll.js";
import { startTableOrder } from "./table_order.js";
import { cancelReading, readAll } from "./reading.js";
import { songClicked } from "./song_buttons.js";
import { forgetPicks, pickFiles } from "./song_list.js";
import { namedSources, pickedEntries, droppedEntries } from "./sources.js";
import { $, forget, message, setState } from "./ui.js";
import { downloadZip } from "./zip_songs.js";

let sources = []; // { file, path, folder } in the order read

// A timbre bank picked: taken, and the AdLib chosen with it; one that is none refused, saying why.
async function pickBank(file) {
  try {
    $("#bank-name").textContent = await useTimbreBank(file);
    $("#instruments").value = "adlib"; // a bank picked is a bank to hear
    chooseInstruments("adlib");
    forget("bank"); // what asked for one, and the refusals before it, are answered
  } catch (error) {
    const kept = $("#bank-name").textContent;
    message(`${file.name} ${error.message || error}` + (kept === "none" ? "" : ` (still playing with ${kept})`), "error", "bank");
  }
}

// A timbre bank picked among the game's files (*.AD, *.OPL that read as a bank) is taken as the
// bank, not searched for songs; one that is no bank is searched as any file is.
async function takeBanks(entries) {
  const kept = [];
  for (const entry of entries) {
    if (/\.(ad|opl)$/i.test(entry.file.name) && (await isTimbreBank(entry.file))) await pickBank(entry.file);
    else kept.push(entry);
  }
  return kept;
}

// Files picked or dropped: a bank among them taken, the others added to those already in the
// table, and all read again.
async function addPicked(entries) {
  const songFiles = await takeBanks(entries);
  if (songFiles.length > 0) addSources(songFiles);
}

// Files added to those already in the table, and all read again.
function addSources(entries) {
  sources = namedSources([...pickFiles(entries)]);
  $("#clear").disabled = sources.length === 0;
  readAll(sources);
}

async function drop(event) {
  event.preventDefault();
  $("#drop").classList.remove("over");
  const failed = [];
  const entries = await droppedEntries(event.dataTransfer, (name, error) => failed.push([name, error]));
  await addPicked(entries);
  for (const [name, error] of failed) message(`${name}: can't be read (${error.message || error})`);
}

function start() {
  const onPick = (event) => addPicked(pickedEntries(event.target.files));
  $("#files").addEventListener("change", onPick);
  $("#folder").addEventListener("change", onPick);
  $("#cancel").addEventListener("click", cancelReading);
  $("#clear").addEventListener("click", () => {
    forgetPicks();
    addSources([]);
  });
  $("#minimum").addEventListener("change", () => readAll(sources));
  $("#all").addEventListener("change", () => readAll(sources));
  $("#formats").addEventListener("change", () => readAll(sources));
  $("#soundfont").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    try {
      await useSoundBank(file);
      $("#soundfont-name").textContent = file.name;
    } catch (error) {
      message(`${file.name}: ${error.message || error}`);
    }
    event.target.value = "";
  });
  $("#instruments").addEventListener("change", (event) => {
    chooseInstruments(event.target.value);
    if (event.target.value === "gm") forget("bank"); // no bank needed
  });
  $("#opl").addEventListener("change", (event) => chooseChip(event.target.value));
  $("#bank").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    event.target.value = ""; // the same file can be picked again
    if (file) await pickBank(file);
  });
  $("#songs tbody").addEventListener("click", songClicked);
  $("[data-download=zip]").addEventListener("click", (event) => downloadZip(event.currentTarget));
  const zone = $("#drop");
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("over");
  });
  zone.addEventListener("dragleave", () => zone.classList.remove("over"));
  zone.addEventListener("drop", drop);
  // A file dropped anywhere else is not opened in place of the page.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.target.closest?.("#drop") || drop(event));
  startPlayer();
  startTableOrder();
  startRolls($("#songs tbody"));
  // The version the bundle was built from (web/CMakeLists.txt defines it).
  $("#version").textContent = typeof SNGCUT_VERSION === "string" ? SNGCUT_VERSION : "";
  setState("idle");
  core().catch((error) => message(`The page's core could not be loaded: ${error.message || error}`));
}

start();
