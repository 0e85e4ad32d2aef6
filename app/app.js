// Velandrix Notes: a small note pad that keeps its notes in local storage and
// tells the launcher every 30 seconds, and whenever the window is shown again,
// that its window is still open.
"use strict";

const PING_PERIOD_MS = 30000;
const STORAGE_KEY = "velandrix.notes";
// The launcher's first port. Local storage belongs to the origin, port included.
const HOME_PORT = "8765";

const statusLine = document.getElementById("status");
const list = document.getElementById("notes");
const emptyHint = document.getElementById("empty");
const input = document.getElementById("text");
const chime = document.getElementById("chime");
const chimeOn = document.getElementById("chime-on");
const mediaStatus = document.getElementById("media-status");
const portNote = document.getElementById("port-note");

function loadNotes() {
  try {
    return JSON.parse(localStorage.getItem(STORAGE_KEY)) || [];
  } catch {
    return [];
  }
}

function saveNotes(notes) {
  localStorage.setItem(STORAGE_KEY, JSON.stringify(notes));
}

function render(notes) {
  list.replaceChildren(...notes.map((note, index) => {
    const item = document.createElement("li");
    item.textContent = note;
    const remove = document.createElement("button");
    remove.textContent = "✕";
    remove.title = "Delete this note";
    remove.addEventListener("click", () => {
      notes.splice(index, 1);
      saveNotes(notes);
      render(notes);
    });
    item.append(remove);
    return item;
  }));
  emptyHint.hidden = notes.length > 0;
}

function showStatus(kind, text) {
  statusLine.className = "status " + kind;
  statusLine.textContent = text;
}

async function ping() {
  try {
    const reply = await fetch("/__velandrix_ping", { cache: "no-store" });
    if (reply.status !== 204) throw new Error("status " + reply.status);
    showStatus("ok", "Launcher answered at " + new Date().toLocaleTimeString());
  } catch (error) {
    showStatus("lost", "Velandrix has stopped. Start it again to reopen your notes.");
  }
}

// On another port the page sees another origin's storage, which is usually
// empty: say where the notes are rather than let them seem lost.
function explainPort() {
  if (location.port === HOME_PORT) return;
  portNote.textContent = "Notes are kept per port: Velandrix runs on port " + location.port +
    " because another program holds port " + HOME_PORT + " now. The notes saved while it ran on port " +
    HOME_PORT + " come back when it runs there again.";
  portNote.hidden = false;
}

async function showVersion() {
  try {
    const reply = await fetch("/__velandrix_version", { cache: "no-store" });
    if (reply.ok) {
      document.getElementById("version").textContent =
        "Served by the Velandrix launcher " + (await reply.text()).trim();
    }
  } catch {
    // The version line is a courtesy; the status line already reports a lost launcher.
  }
}

// Chromium treats a media file from a server that takes no range requests (no 206
// to its "Range: bytes=0-", no "Accept-Ranges: bytes") as a stream seekable only at
// its start, so a seekable end past zero shows the launcher's ranges at work.
function describeChime() {
  const seekableEnd = chime.seekable.length > 0 ? chime.seekable.end(0) : 0;
  const length = chime.duration.toFixed(2) + " s";
  mediaStatus.textContent = seekableEnd > 0
    ? "Chime loaded (" + length + ", seekable)"
    : "Chime loaded (" + length + ") but not seekable: the server takes no range requests";
}

function playChime() {
  chime.currentTime = 0;
  // A browser may refuse to play without a user gesture; a silent note is still saved.
  chime.play().catch(() => {});
}

document.getElementById("chime-test").addEventListener("click", playChime);
chime.addEventListener("loadedmetadata", describeChime);
chime.addEventListener("error", () => {
  mediaStatus.textContent = "The chime could not be loaded";
});
if (chime.readyState >= HTMLMediaElement.HAVE_METADATA) describeChime();

const notes = loadNotes();
render(notes);
document.getElementById("add").addEventListener("submit", (event) => {
  event.preventDefault();
  const text = input.value.trim();
  if (!text) return;
  notes.push(text);
  saveNotes(notes);
  render(notes);
  if (chimeOn.checked) playChime();
  input.value = "";
});

// A hidden page's timers are throttled and a page hidden long may be frozen, so
// the page pings as soon as it is shown again: the launcher hears of it in time,
// and a launcher that has ended meanwhile shows at once.
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "visible") ping();
});
window.addEventListener("pageshow", (event) => {
  if (event.persisted) ping();
});

explainPort();
showVersion();
ping();
setInterval(ping, PING_PERIOD_MS);
