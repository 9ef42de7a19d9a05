// The page: its controls wired to the state (files and folders in, the form
// and assembler), the status line and the progress of long work, Download
// all, and saving into a folder kept in step. Every byte and message comes
// from convert(); the page converts nothing itself.
import { convert, ready, syntaxes } from "../wasm/api.js";
import { counted, plural } from "./counts.js";
import { askStop, chooseOutput, clearAll, restoreCleared, droppedFiles, droppedItems, folderInputFiles, pageState, pickedFiles, shownPath, takeIn, takeLeftOut, takeUntaken, watchState } from "./page_state.js";
import { drawList, drawSummary, listEveryFile, refreshRow, refreshRows, startSummary } from "./results_list.js";
import { downloadAll } from "./zip_download.js";
import { sharedFolder } from "./output_names.js";
import { workText } from "./take_plan.js";
import { canWriteFolders, keepInStep, keptNames, renamedThere, saveIntoFolder, targetName } from "./folder_writer.js";

const byId = (id) => document.getElementById(id);
let announcing = null; // what the status line will announce the end of: "take", "zip" or "save"
let saidAtEnd = "";
let focusAtEnd = null; // the control that started the work, which gets the focus back if it was lost
let choosingNotedFolder = false; // the folder's picker was opened from the note on a drop
let cleared = null; // what Clear took away, until Undo brings it back or files are taken
// The form and assembler of the latest Save, while the list is the one
// saved: only a folder that holds the list's outputs in the form shown can
// be kept in step, so keeping starts from what that Save wrote.
let savedFor = null;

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
// its time. A new kind of work is drawn at the next frame, the end of work
// at once.
const WORK_COUNT_EVERY_MS = 100;
let workLastDrawn = { at: -Infinity, doing: null };
let workDrawing = null; // the timer or frame that will draw the work: { timer, id }

/** Shows how far the work has gone, at a frame soon. */
function showWork() {
  const { work } = pageState;
  // The end of work is drawn in the task that ends it, beside the summary
  // that it brings: a button that waited on the work is enabled with it,
  // never a frame later.
  if (work === null) {
    if (workDrawing !== null) (workDrawing.timer ? clearTimeout : cancelAnimationFrame)(workDrawing.id);
    drawWork(performance.now());
    return;
  }
  const atOnce = work.doing !== workLastDrawn.doing;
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
  byId("work-text").textContent = workText(work, counted);
}

// How many of the folder's latest reports stay in view; the older ones,
// up to REPORTS_KEPT in all, are folded away until asked for.
const REPORTS_IN_VIEW = 3;
const REPORTS_KEPT = 20;

/**
 * Adds a report of the folder's to those shown, the newest last; a save
 * starts afresh. A report is its words, or { text, names }: counts first,
 * with one name under them, or many in a list that opens on demand. The
 * reports are a polite live region that says each addition once; nothing
 * else says them.
 */
function reportFolder(said, { fresh = false } = {}) {
  const { text, names = [] } = typeof said === "string" ? { text: said } : said;
  const report = byId("folder-report");
  if (fresh) report.replaceChildren();
  const one = document.createElement("div");
  one.className = "folder-report";
  one.append(Object.assign(document.createElement("p"), { textContent: text }));
  if (names.length === 1) one.append(Object.assign(document.createElement("p"), { textContent: names[0] }));
  else if (names.length > 1) {
    const list = document.createElement("details");
    list.append(Object.assign(document.createElement("summary"), { textContent: `The ${counted(names.length)} files` }));
    const items = document.createElement("ul");
    items.append(...names.map((name) => Object.assign(document.createElement("li"), { textContent: name })));
    list.append(items);
    one.append(list);
  }
  report.append(one);
  while (report.childElementCount > REPORTS_KEPT) report.firstElementChild.remove();
  report.hidden = false;
  foldEarlierReports();
}

/** Shows the latest reports, and the earlier ones only while they are asked for. */
function foldEarlierReports() {
  const report = byId("folder-report");
  const toggle = byId("folder-report-earlier");
  const earlier = report.childElementCount - REPORTS_IN_VIEW;
  const open = toggle.getAttribute("aria-expanded") === "true";
  toggle.hidden = report.hidden || earlier <= 0;
  [...report.children].forEach((line, i) => (line.hidden = !open && i < earlier));
  toggle.textContent = open ? "Hide the earlier reports" : `Show ${plural(Math.max(earlier, 0), "earlier report")}`;
}

/** Empties the folder's report: a new list is not the one it told of. */
function clearFolderReport() {
  const report = byId("folder-report");
  report.replaceChildren();
  report.hidden = true;
  byId("folder-report-earlier").setAttribute("aria-expanded", "false");
  foldEarlierReports();
}

/**
 * Ends keeping a folder in step, before a change that would rewrite it
 * (another form, another list): the box is unticked and the report says why.
 */
function stopKeeping(why) {
  const kept = keptNames();
  if (kept === null) return;
  keepInStep(null);
  byId("keep-in-step").checked = false;
  reportFolder(`No longer keeping ${kept.outputs} in step: ${why}`);
  showFolderControls();
}

/** A new list: the folder saved into no longer holds its outputs. */
function listReplaced(why) {
  savedFor = null;
  stopKeeping(why);
}

/**
 * Asks what to do with the user's own files that a Save would replace;
 * resolves to the set of those to replace.
 */
function askAboutTheirs(folderName, paths, names) {
  const question = byId("replace-question");
  byId("replace-question-text").textContent =
    `${plural(paths.length, "file")} in ${folderName} ${paths.length === 1 ? "holds" : "hold"} bytes that this page did not write, ` +
    `and may be yours: ${paths.length === 1 ? "it stays" : "they stay"} as ${paths.length === 1 ? "it is" : "they are"} unless you say to replace ${paths.length === 1 ? "it" : "them"}.`;
  byId("replace-question-files").replaceChildren(
    ...paths.map((path) => {
      const box = Object.assign(document.createElement("input"), { type: "checkbox", value: path });
      const label = document.createElement("label");
      // Named as the user's file is, which a disk that folds case may write otherwise.
      label.append(box, Object.assign(document.createElement("bdi"), { textContent: names.get(path) ?? path }), " holds bytes that this page did not write");
      const item = document.createElement("li");
      item.append(label);
      return item;
    }),
  );
  question.hidden = false;
  say(byId("replace-question-text").textContent, { quiet: true });
  byId("replace-none").focus();
  return new Promise((resolve) => {
    const ending = new AbortController();
    const answer = (chosen) => {
      ending.abort();
      question.hidden = true;
      resolve(new Set(chosen));
    };
    const ticked = () => [...byId("replace-question-files").querySelectorAll("input:checked")].map((box) => box.value);
    byId("replace-all").addEventListener("click", () => answer(paths), { signal: ending.signal });
    byId("replace-ticked").addEventListener("click", () => answer(ticked()), { signal: ending.signal });
    byId("replace-none").addEventListener("click", () => answer([]), { signal: ending.signal });
  });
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
  forgetCleared();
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
    // The summary shows what the take gave: the line says the same for the
    // ear, and shows only while the summary does not. Files read again in
    // place of their rows are said once, and shown; outputs that an
    // addition renames where the page wrote them, by the folder's report,
    // before anything is written.
    const again = pageState.readAgain;
    const renamed = renamedThere(pageState.renamed);
    pageState.readAgain = [];
    pageState.renamed = [];
    if (renamed.length > 0) {
      const kept = keptNames();
      const where = kept?.outputs ?? targetName();
      reportFolder(
        `Adding them renames ${plural(renamed.length, "output")} already in ${where}: ` +
          `${renamed.map(([from, to]) => `${from} becomes ${to}`).join(", ")}; ` +
          (kept === null ? "the next Save writes the new names, and leaves the old files as they are." : `${where} follows at its next look.`),
      );
    }
    const heading = byId("summary-text").textContent;
    const readAgain = again.length === 0 ? "" : `${again.length === 1 ? shownPath(again[0]) : plural(again.length, "file")} read again. `;
    say(`${readAgain}${heading}`, { quiet: readAgain === "" && !byId("summary").hidden });
    // On a small screen the controls fill the view: what the pick gave is
    // brought into it.
    const summary = byId("summary");
    if (!summary.hidden && summary.getBoundingClientRect().bottom > window.innerHeight) summary.scrollIntoView({ block: "nearest" });
  } else if (ended === "save") {
    // The folder's report, a live region of its own, says what a Save did:
    // the line says it not again.
    say("", { quiet: true });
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

/**
 * The choice of files: on an empty page, one first action (Choose, or a
 * folder); Add files and Add a folder, and the words on adding and
 * replacing, once there are files to add to.
 */
function showChoices() {
  const some = pageState.entries.length > 0 || pageState.work !== null;
  for (const id of ["more-files-choice", "more-folder-choice", "drop-hint-listed"]) byId(id).hidden = !some;
  byId("undo-clear").hidden = cleared === null || some;
}

function forgetCleared() {
  cleared = null;
  byId("undo-clear").hidden = true;
}

function showFolderControls() {
  byId("save-into-folder").hidden = !canWriteFolders || pageState.entries.length === 0;
  // Kept in step, the box stays while files are added from elsewhere.
  const kept = keptNames();
  const saved = savedFor !== null && savedFor.form === pageState.form && savedFor.syntax === pageState.syntax;
  const offered = kept !== null || (pageState.folder !== null && targetName() !== null && saved);
  byId("keep-in-step-choice").hidden = !canWriteFolders || !offered;
  byId("keep-in-step").disabled = !offered;
  if (offered) {
    const { instruments, outputs } = kept ?? { instruments: pageState.folder.name, outputs: targetName() };
    byId("keep-in-step-text").textContent = `Keep ${outputs} in step with ${instruments} while this page is open`;
  }
}

function start() {
  watchState((what, id) => {
    if (what === "entries") {
      drawList();
      showFolderControls();
      showChoices();
    } else if (what === "results") refreshRows();
    else if (what === "entry") refreshRow(id);
    else if (what === "work") {
      showWork();
      showChoices();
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
      if (!adding) {
        clearFolderReport();
        listReplaced("other instruments were chosen.");
      }
      // The note's Choose the folder adds it whole in place of what the drop gave of it.
      const insteadOf = choosingNotedFolder && adding ? sharedFolder(items.map((item) => item.path)) : null;
      choosingNotedFolder = false;
      take(async () => ({ items, folder: name === null ? null : { name, handle: null } }), { adding, insteadOf });
      // Emptied after each pick, so that picking the same files again
      // (edited since) fires a change and converts what they hold now.
      input.value = "";
    });
  }
  byId("folder-report-earlier").addEventListener("click", (event) => {
    const toggle = event.currentTarget;
    toggle.setAttribute("aria-expanded", String(toggle.getAttribute("aria-expanded") !== "true"));
    foldEarlierReports();
  });
  // A file of the kept folder taken off the list: its next look would put
  // it back, so keeping ends first (capturing, before the row goes).
  byId("rows").addEventListener(
    "click",
    (event) => {
      const off = event.target.closest("button.take-off");
      const kept = keptNames();
      if (off === null || kept === null) return;
      const entry = pageState.entries.find((one) => one.id === Number(off.dataset.id));
      if (entry?.place === kept.instruments && entry.path.startsWith(`${kept.instruments}/`)) stopKeeping(`${shownPath(entry)} was taken off the list.`);
    },
    { capture: true },
  );
  byId("take-untaken").addEventListener("click", () => {
    focusAtEnd = byId("take-untaken");
    announceTake(true);
    takeUntaken();
  });
  byId("take-left-out").addEventListener("click", () => {
    focusAtEnd = byId("take-left-out");
    announceTake(true);
    takeLeftOut();
  });
  // The note on a folder that the browser listed only in part offers the
  // folder's own picker, which lists every file.
  // The folder chosen takes the place of what the drop gave of it; the
  // other files of the list stay.
  byId("take-note-folder").addEventListener("click", () => {
    listReplaced("the instruments' folder is being chosen again.");
    choosingNotedFolder = pageState.entries.length > 0;
    byId(choosingNotedFolder ? "more-folder" : "folder").click();
  });
  // Stop: the work under way keeps what it has done, and the status line says what.
  byId("stop").addEventListener("click", () => {
    focusAtEnd ??= byId("stop");
    askStop();
  });
  byId("clear").addEventListener("click", () => {
    listReplaced("the list was cleared.");
    announcing = null;
    listEveryFile();
    cleared = clearAll();
    showChoices();
    say("Cleared: choose or drop instrument files, or Undo.");
    // Clear hides itself: the focus goes to the choice of files.
    byId("files").focus();
  });
  byId("undo-clear").addEventListener("click", () => {
    const kept = cleared;
    forgetCleared();
    restoreCleared(kept);
    say(`Back: ${byId("summary-text").textContent}`);
    byId("summary-text").focus();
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
    const { said, stopped, kept } = await saveIntoFolder(folder, (paths, names) => askAboutTheirs(folder.name, paths, names));
    savedFor = stopped ? null : { form: pageState.form, syntax: pageState.syntax };
    reportFolder({ text: said, names: kept.map((path) => `${path} holds bytes that this page did not write: kept as it is`) }, { fresh: true });
    showFolderControls();
  });
  byId("keep-in-step").addEventListener("change", async (event) => {
    const report = (text) => reportFolder(text);
    const keep = event.target;
    if (!keep.checked) {
      keepInStep(null);
      return;
    }
    const folder = pageState.folder;
    if (folder.handle === null) {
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
    keepInStep(folder.handle, report);
    showFolderControls();
  });
  const showChoice = (form, syntax) => {
    for (const radio of document.querySelectorAll('input[name="form"]')) radio.checked = radio.value === form;
    byId("syntax").value = syntax;
    byId("syntax").disabled = form !== "assembler";
    remember("form", form);
    remember("syntax", syntax);
  };
  const output = async (event) => {
    // Kept in step, the folder would be rewritten whole: keeping ends first.
    stopKeeping(
      event.target.id === "syntax"
        ? "the assembler changed. Save into a folder writes it for the new assembler."
        : "the form changed. Save into a folder writes it in the new form.",
    );
    const syntax = byId("syntax").value || pageState.syntax;
    showChoice(currentForm(), syntax);
    // A change during a take is said at the take's end.
    const alone = pageState.work === null;
    // Stopped, the files stay in the form they were in: so does the choice.
    if (!(await chooseOutput(currentForm(), syntax))) showChoice(pageState.form, pageState.syntax);
    // The summary in the new form, for the ear too: once no later change is under way.
    else if (alone && pageState.work === null && !byId("summary").hidden) say(byId("summary-text").textContent, { quiet: true });
    showFolderControls();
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
  // A drag that ended where the page was not told (the drop let go outside
  // the window, a system dialog) leaves the overlay up: a click takes it away.
  overlay.addEventListener("click", endDrag);
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    const onReplace = event.target instanceof Element && event.target.closest("#drop-replace") !== null;
    const adding = listed() && !onReplace;
    endDrag();
    if (!adding) {
      clearFolderReport();
      listReplaced("the list was replaced by a drop.");
    }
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
