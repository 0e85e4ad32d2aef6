// Velandrix Notes: a small note pad that keeps its notes in local storage and
// tells the launcher every 30 seconds that its window is still open.
"use strict";

const PING_PERIOD_MS = 30000;
const STORAGE_KEY = "velandrix.notes";

const statusLine = document.getElementById("status");
const list = document.getElementById("notes");
const input = document.getElementById("text");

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
    showStatus("lost", "Launcher not answering (" + error.message + ")");
  }
}

const notes = loadNotes();
render(notes);
document.getElementById("add").addEventListener("submit", (event) => {
  event.preventDefault();
  const text = input.value.trim();
  if (!text) return;
  notes.push(text);
  saveNotes(notes);
  render(notes);
  input.value = "";
});

ping();
setInterval(ping, PING_PERIOD_MS);
