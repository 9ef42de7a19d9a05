// The page: its controls wired to the state (files and folders in, the form
// and assembler), the status line and the progress of long work, Download
// all, and saving into a folder kept in step. Every byte and message comes
// from convert(); the page converts nothing itself.
import { convert, ready, syntaxes } from "../wasm/api.js";
import { counted } from "./counts.js";
import { askStop, chooseOutput, clearAll, droppedFiles, droppedItems, folderInputFiles, pageState, pickedFiles, takeIn, takeLeftOut, watchState } from "./page_state.js";
import { drawList, drawSummary, listEveryFile, refreshRow, refreshRows, startSummary } from "./results_list.js";
import { downloadAll } from "./zip_download.js";
import { sharedFolder } from "./output_names.js";
import { canWriteFolders, keepInStep, saveIntoFolder, targetName } from "./folder_writer.js";

const byId = (id) => document.getElementById(id);
let announcing = null; // what the status line will announce the end of: "take", "zip" or "save"
let saidAtEnd = "";
let focusAtEnd = null; // the control that started the work, which gets the focus back if it was lost

/** Says text through the status line: at the start and the end of work, never while it goes on. */
function say(text, { quiet = false } = {}) {
  const status = byId("status");
  status.textContent = text;
  // The summary shows the end of a take: the line is only for the ear then.
  status.classList.toggle("visually-hidden", quiet);
}

function currentForm() {
  return document.querySelector('input[name="form"]:checked').value;
}

const PAGE_TITLE = document.title;

// A count is drawn at most this often, in milliseconds: each draw lays
// the page out again, which can cost the reading of many files a tenth of
// its time. A new kind of work, and the end of work, are drawn at once.
const WORK_COUNT_EVERY_MS = 100;
let workLastDrawn = { at: -Infinity, doing: null };
let workDrawing = null; // the timer or frame that will draw the work: { timer, id }

/** Shows how far the work has gone, at a frame soon. */
function showWork() {
  const { work } = pageState;
  const atOnce = work === null || work.doing !== workLastDrawn.doing;
  if (workDrawing !== null && !(atOnce && workDrawing.timer)) return;
  if (workDrawing !== null) clearTimeout(workDrawing.id);
  const wait = atOnce ? 0 : workLastDrawn.at + WORK_COUNT_EVERY_MS - performance.now();
  const frame = () => (workDrawing = { timer: false, id: requestAnimationFrame(drawWork) });
  if (wait > 0) workDrawing = { timer: true, id: setTimeout(frame, wait) };
  else frame();
}

function drawWork(at) {
  workDrawing = null;
  const { work } = pageState;
  workLastDrawn = { at, doing: work?.doing ?? null };
  byId("work").hidden = work === null;
  // The tab's title says how far the work has got, for a tab out of view.
  document.title = work === null || work.total === 0 ? PAGE_TITLE : `${counted(work.done)} of ${counted(work.total)} · ${PAGE_TITLE}`;
  const working = work !== null;
  for (const id of ["download-all", "save-into-folder"]) byId(id).disabled = working || byId(id).dataset.nothing === "true";
  if (!working) {
    restoreFocus();
    return;
  }
  const progress = byId("progress");
  if (work.total > 0) {
    progress.max = work.total;
    progress.value = work.done;
  } else progress.removeAttribute("value");
  byId("work-text").textContent =
    work.total > 0
      ? `${work.doing} ${counted(work.done)} of ${counted(work.total)} files`
      : work.doing === "Looking in the folders"
        ? `Looking in the folders: ${counted(work.done)} files found`
        : `${work.doing}…`;
}

// How many of the folder's latest reports stay in view.
const REPORTS_KEPT = 8;

/** Adds a report of the folder's to those shown, the newest last; a save starts afresh. */
function reportFolder(text, { fresh = false } = {}) {
  const report = byId("folder-report");
  if (fresh) report.replaceChildren();
  report.append(Object.assign(document.createElement("p"), { textContent: text }));
  while (report.childElementCount > REPORTS_KEPT) report.firstElementChild.remove();
  report.hidden = false;
}

/** Announces a take, whose end the status line then says. */
function announceTake(adding) {
  // Work already under way was announced: its end is what comes next.
  if (pageState.work === null || announcing !== "take") say(adding ? "Adding the files…" : "Taking in the files…");
  announcing = "take";
  // A new pick lists every file, whatever the last one was filtered by.
  if (!adding) listEveryFile();
}

function take(gather, options) {
  announceTake(options?.adding === true);
  takeIn(gather, options);
}

/**
 * A control disabled or hidden while its work ran loses the focus to the
 * page's body: it gets it back, or the summary's heading where it is gone.
 */
function restoreFocus() {
  const control = focusAtEnd;
  focusAtEnd = null;
  const focused = document.activeElement;
  // Browsers differ: some move the focus to the body, others leave it on
  // the control while it is hidden or disabled.
  const lost = focused === null || focused === document.body || focused.disabled || focused.getClientRects().length === 0;
  if (control === null || !lost) return;
  if (control.isConnected && !control.disabled && control.getClientRects().length > 0) control.focus();
  else if (!byId("summary").hidden) byId("summary-text").focus();
  else byId("files").focus();
}

function workEnded() {
  const ended = announcing;
  announcing = null;
  // What Stop kept is said aloud, and stays on the line.
  const stopped = pageState.stopped;
  pageState.stopped = null;
  if (stopped !== null) {
    say(stopped);
    return;
  }
  if (ended === "take") {
    say(byId("summary-text").textContent, { quiet: pageState.entries.length > 0 });
    // On a small screen the controls fill the view: what the pick gave is
    // brought into it.
    const summary = byId("summary");
    if (!summary.hidden && summary.getBoundingClientRect().bottom > window.innerHeight) summary.scrollIntoView({ block: "nearest" });
  } else if (ended !== null) say(saidAtEnd, { quiet: true });
}

// The form and assembler chosen, kept for the next visit where the browser
// lets the page keep anything.
const REMEMBERED = { form: "kelpwyn.form", syntax: "kelpwyn.syntax" };

function remembered(key) {
  try {
    return window.localStorage.getItem(REMEMBERED[key]);
  } catch {
    return null;
  }
}

function remember(key, value) {
  try {
    window.localStorage.setItem(REMEMBERED[key], value);
  } catch {
    // storage refused: the choice lasts this visit
  }
}

function showFolderControls() {
  byId("save-into-folder").hidden = !canWriteFolders || pageState.entries.length === 0;
  byId("keep-in-step-choice").hidden = !canWriteFolders || pageState.folder === null || targetName() === null;
  const keep = byId("keep-in-step");
  keep.disabled = pageState.folder === null || targetName() === null;
  if (keep.disabled && keep.checked) {
    keep.checked = false;
    keepInStep(false);
  }
}

function start() {
  watchState((what, id) => {
    if (what === "entries") {
      drawList();
      showFolderControls();
    } else if (what === "results") refreshRows();
    else if (what === "entry") refreshRow(id);
    else if (what === "work") {
      showWork();
      if (pageState.work === null) workEnded();
    }
  });
  startSummary();
  // The bar over the list wraps on a narrow screen: what scrolls into view
  // under it is kept clear of its height, whatever that is.
  const bar = document.querySelector(".results-bar");
  new ResizeObserver(() => {
    document.documentElement.style.setProperty("--bar-height", `${bar.getBoundingClientRect().height}px`);
  }).observe(bar);
  const inputs = [
    ["files", (input) => pickedFiles(input.files), false],
    ["more-files", (input) => pickedFiles(input.files), true],
    ["folder", (input) => folderInputFiles(input.files), false, true],
    ["more-folder", (input) => folderInputFiles(input.files), true],
  ];
  for (const [id, itemsOf, adding, folderPick] of inputs) {
    const input = byId(id);
    input.addEventListener("change", () => {
      const items = itemsOf(input);
      const name = folderPick ? sharedFolder(items.map((item) => item.path)) : null;
      take(async () => ({ items, folder: name === null ? null : { name, handle: null } }), { adding });
      // Emptied after each pick, so that picking the same files again
      // (edited since) fires a change and converts what they hold now.
      input.value = "";
    });
  }
  byId("take-left-out").addEventListener("click", () => {
    focusAtEnd = byId("take-left-out");
    announceTake(true);
    takeLeftOut();
  });
  // The note on a folder that the browser listed only in part offers the
  // folder's own picker, which lists every file.
  byId("take-note-folder").addEventListener("click", () => byId("folder").click());
  // Stop: the work under way keeps what it has done, and the status line says what.
  byId("stop").addEventListener("click", () => {
    focusAtEnd ??= byId("stop");
    askStop();
  });
  byId("clear").addEventListener("click", () => {
    announcing = null;
    listEveryFile();
    clearAll();
    say("Cleared: choose or drop instrument files.");
    // Clear hides itself: the focus goes to the choice of files.
    byId("files").focus();
  });
  byId("download-all").addEventListener("click", async () => {
    focusAtEnd = byId("download-all");
    announcing = "zip";
    say("Writing the zip…", { quiet: true });
    saidAtEnd = "The zip is ready.";
    await downloadAll();
  });
  byId("save-into-folder").addEventListener("click", async () => {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ id: "outputs", mode: "readwrite" });
    } catch {
      return;
    }
    focusAtEnd = byId("save-into-folder");
    announcing = "save";
    say("Saving into the folder…", { quiet: true });
    const { said, stopped } = await saveIntoFolder(folder);
    saidAtEnd = said;
    reportFolder(said, { fresh: true });
    say(said, { quiet: !stopped });
    showFolderControls();
  });
  byId("keep-in-step").addEventListener("change", async (event) => {
    const report = (text) => reportFolder(text);
    const keep = event.target;
    const folder = pageState.folder;
    if (keep.checked && folder.handle === null) {
      // A folder picked through the file input cannot be read again: the
      // browser hands the page one that can through its own picker.
      try {
        const handle = await window.showDirectoryPicker({ id: "instruments", mode: "read" });
        if (handle.name !== folder.name) throw new Error(`That is ${handle.name}, not ${folder.name}, the folder shown.`);
        folder.handle = handle;
      } catch (error) {
        keep.checked = false;
        report(error.name === "AbortError" ? "Not kept in step: no folder was chosen." : `Not kept in step: ${error.message}`);
        return;
      }
    }
    keepInStep(keep.checked, report);
  });
  const showChoice = (form, syntax) => {
    for (const radio of document.querySelectorAll('input[name="form"]')) radio.checked = radio.value === form;
    byId("syntax").value = syntax;
    byId("syntax").disabled = form !== "assembler";
    remember("form", form);
    remember("syntax", syntax);
  };
  const output = async () => {
    const syntax = byId("syntax").value || pageState.syntax;
    showChoice(currentForm(), syntax);
    // Stopped, the files stay in the form they were in: so does the choice.
    if (!(await chooseOutput(currentForm(), syntax))) showChoice(pageState.form, pageState.syntax);
  };
  for (const control of [...document.querySelectorAll('input[name="form"]'), byId("syntax")]) {
    control.addEventListener("change", output);
  }
  // Files dragged over the page bring up two targets over the whole window:
  // a drop on Replace takes the place of the files shown, any other adds to
  // them (to an empty list, a drop is a new pick). A drop never opens the
  // file in place of the page.
  const overlay = byId("drop-overlay");
  const targets = [byId("drop-add"), byId("drop-replace")];
  const carriesFiles = (event) => Array.from(event.dataTransfer?.types ?? []).includes("Files");
  // Files shown, or on their way: there is a list for a drop to add to or replace.
  const listed = () => pageState.entries.length > 0 || pageState.work !== null;
  const endDrag = () => {
    overlay.hidden = true;
    for (const target of targets) target.classList.remove("over");
  };
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    if (!carriesFiles(event)) return;
    const some = listed();
    byId("drop-replace").hidden = !some;
    byId("drop-add").querySelector("strong").textContent = some ? "Add to the list" : "Drop to convert";
    byId("drop-add-hint").hidden = !some;
    overlay.hidden = false;
    const over = event.target instanceof Element ? event.target.closest(".drop-target") : null;
    for (const target of targets) target.classList.toggle("over", target === over || (over === null && target.id === "drop-add"));
  });
  document.addEventListener("dragleave", (event) => {
    // Off the window: nothing is over the page any more.
    if (event.relatedTarget === null) endDrag();
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && !overlay.hidden) endDrag();
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    const onReplace = event.target instanceof Element && event.target.closest("#drop-replace") !== null;
    const adding = listed() && !onReplace;
    endDrag();
    const dropped = droppedItems(event.dataTransfer);
    if (dropped.length > 0) take((counting) => droppedFiles(dropped, counting), { adding });
  });
  const form = [...document.querySelectorAll('input[name="form"]')].find((radio) => radio.value === remembered("form"));
  if (form !== undefined) form.checked = true;
  pageState.form = currentForm();
  pageState.syntax = syntaxes.includes(remembered("syntax")) ? remembered("syntax") : syntaxes[0];
}

// The converter is the package's own browser entry, inlined in this page:
// nothing is fetched.
window.kelpwyn = Object.freeze({ ready, convert });

start();
ready.then(() => {
  // The command's own names, its default first.
  const select = byId("syntax");
  select.replaceChildren(...syntaxes.map((name) => Object.assign(document.createElement("option"), { value: name, textContent: name })));
  select.value = pageState.syntax;
  select.disabled = currentForm() !== "assembler";
  if (announcing === null) say("Ready: choose or drop instrument files.");
  // Files picked before the converter was ready are taken once it is.
  const input = byId("files");
  if (input.files.length > 0 && pageState.entries.length === 0 && pageState.work === null) {
    const items = pickedFiles(input.files);
    take(async () => ({ items, folder: null }));
  }
  drawSummary();
});
