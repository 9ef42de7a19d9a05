// The results: a summary of them all (how many converted and failed, the
// failed ones as links, the files of a folder that were left out), and one
// row a file. Rows are drawn in blocks, and only the blocks near the view
// are drawn: ten thousand files cost under a thousand elements, not forty
// thousand. A block out of sight keeps its height, so the page's length and
// its scroll bar stay true.
import { counted, plural } from "./counts.js";
import { outputNames, pageState, renamedNames, shownPath, sharedFolderName, takeOff } from "./page_state.js";
import { copyUnshown, showCopied, element, fileBody, forgetBody, nameView, outcomeMark, outcomeText, shownName } from "./file_view.js";
import { fileName, sharedFolder } from "./output_names.js";
import { lossMark, losesSomething, lossesNote, summaryHeading, untakenText } from "./result_words.js";
import { formRow } from "./output_forms.js";
import { nextTask } from "./scheduler.js";
import { composed, emptiedText, keeps, listedText, nameQuery, narrowed, noFilters, OUTCOME_FILTERS } from "./list_filters.js";

const ROWS_PER_BLOCK = 50;

let blocks = []; // { node, from, to, drawn }, in order, over the files listed
let listed = []; // the entries the list shows: all of them, or those that the ticked filters keep
// The filters on: name is what a listed file's name must hold ("" for any).
const filters = noFilters();
const isFailure = (entry) => pageState.results.get(entry.id).status !== 0;
const isLoss = (entry) => losesSomething(pageState.results.get(entry.id));
/** Whether the list shows the entry: each filter that is on narrows it (a file's outcome asked only where one is). */
function isListed(entry) {
  const file = { path: shownPath(entry) };
  for (const { key, field, holds } of OUTCOME_FILTERS) file[field] = filters[key] && holds(pageState.results.get(entry.id));
  return keeps(file, filters);
}
const filtered = () => narrowed(filters);
const entryById = new Map();
const rowById = new Map(); // the drawn rows
const openIds = new Set(); // files opened, drawn open again when their block comes back
let rowHeight = 0; // px, measured on the first block drawn
let blockObserver = null;

function drawBody(view, entry) {
  const old = view.querySelector(".body");
  if (old !== null) forgetBody(old);
  const file = fileName(outputNames().get(entry.id));
  const body = fileBody(shownPath(entry), file, pageState.results.get(entry.id), pageState.form);
  const off = element("button", { type: "button", class: "take-off", "data-id": String(entry.id), "aria-label": `Take off the list: ${shownName(shownPath(entry))}` }, "Take off the list");
  body.append(element("div", { class: "take-off-choice" }, off));
  view.append(body);
}

let twinsOf = { entries: null, texts: null };

/**
 * What tells apart rows whose names look the same: the same file added
 * twice, or names that differ only in how their accents are written (one
 * character, or a letter and its accent). By id; none for a name of its own.
 */
function twinTexts() {
  if (twinsOf.entries === pageState.entries) return twinsOf.texts;
  // By the whole path: every path shown is its whole path less the one
  // folder's name that they share, so the two group alike. A name is kept
  // with its entry, and a list made only where a second one comes.
  const groups = new Map();
  for (const entry of pageState.entries) {
    const key = composed(entry.path);
    const found = groups.get(key);
    if (found === undefined) groups.set(key, entry);
    else if (Array.isArray(found)) found.push(entry);
    else groups.set(key, [found, entry]);
  }
  const texts = new Map();
  for (const group of groups.values()) {
    if (!Array.isArray(group)) continue;
    group.forEach((entry, i) => {
      const path = shownPath(entry);
      const written = path === path.normalize("NFC") ? "" : path === path.normalize("NFD") ? ", accents written apart" : ", accents written otherwise";
      texts.set(entry.id, `(the same name as another file: ${i + 1} of ${group.length}${written})`);
    });
  }
  twinsOf = { entries: pageState.entries, texts };
  return texts;
}

/**
 * " → Lead-2.s (another file has the name lead.s)" for an output numbered
 * so that no two names meet, or " → Lead-2.s (as named before, when another
 * file had the name Lead.s)" for one that keeps its number; else "".
 */
function renamedText(entry) {
  const renamed = renamedNames().get(entry.id);
  if (renamed === undefined) return "";
  const output = fileName(outputNames().get(entry.id));
  if (renamed.storable) return ` → ${output} (the name ${shownName(fileName(renamed.own))} cannot be stored everywhere)`;
  if (renamed.met === null) return ` → ${output} (as named before, when another file had the name ${fileName(renamed.own)})`;
  return ` → ${output} (${renamed.folder ? "a folder" : "another file"} has the name ${fileName(renamed.met)})`;
}

function updateRow(view, entry) {
  const result = pageState.results.get(entry.id);
  view.querySelector(".mark").textContent = outcomeMark(result);
  view.querySelector(".outcome").textContent = outcomeText(result);
  const losses = lossMark(result);
  view.querySelector(".losses").textContent = losses === "" ? "" : ` · ${losses}`;
  view.classList.toggle("failed", result.status !== 0);
  const updated = view.querySelector(".updated");
  updated.textContent = entry.updated === null ? "" : `updated ${entry.updated.toLocaleTimeString("en-GB")}`;
  if (view.open) drawBody(view, entry);
}

// Rows of blocks taken out of view, kept to be used again: scrolling
// through ten thousand files then makes a few hundred rows, not forty
// thousand elements for the collector.
const spareRows = [];

function newRow() {
  const view = element("details", { class: "result" });
  // The name is a heading, so that a screen reader moves from file to file.
  view.append(
    element(
      "summary",
      {},
      element("h3", {}, element("bdi", { class: "name" }), element("span", { class: "twin" }), element("span", { class: "renamed" })),
      " ",
      element("span", { class: "mark", "aria-hidden": "true" }),
      " ",
      element("span", { class: "outcome" }),
      element("span", { class: "losses" }),
      element("span", { class: "updated" }),
    ),
  );
  return view;
}

function rowView(entry) {
  const view = spareRows.pop() ?? newRow();
  view.id = `file-${entry.id}`;
  view.querySelector("summary").classList.remove("arrived");
  view.querySelector(".name").textContent = shownName(shownPath(entry));
  view.querySelector(".twin").textContent = twinTexts().get(entry.id) ?? "";
  view.querySelector(".renamed").textContent = renamedText(entry);
  view.open = openIds.has(entry.id);
  rowById.set(entry.id, view);
  updateRow(view, entry);
  return view;
}

/** A row opened or closed: its state is kept, and its body drawn when first opened. */
function rowToggled(event) {
  const view = event.target;
  if (!view.classList?.contains("result")) return;
  // Read now, not from the event: the row may have been drawn for another
  // file since the event was queued.
  const id = Number(view.id.slice("file-".length));
  const entry = entryById.get(id);
  if (entry === undefined || rowById.get(id) !== view) return;
  if (!view.open) {
    openIds.delete(id);
    return;
  }
  openIds.add(id);
  if (view.querySelector(".body") === null) drawBody(view, entry);
}

function drawBlock(block) {
  if (block.drawn) return;
  block.drawn = true;
  block.node.replaceChildren(...listed.slice(block.from, block.to).map(rowView));
  block.node.style.height = "";
  if (rowHeight === 0) {
    rowHeight = block.node.getBoundingClientRect().height / (block.to - block.from);
    for (const other of blocks) if (!other.drawn) other.node.style.height = `${rowHeight * (other.to - other.from)}px`;
  }
}

/**
 * After the window's width changes, rows wrap anew: the row height is
 * measured again on a drawn block with no file open, and every block out
 * of sight takes the height that its rows have now.
 */
function fitBlocks() {
  const measured = blocks.find((block) => block.drawn && !listed.slice(block.from, block.to).some((entry) => openIds.has(entry.id)));
  if (measured === undefined) return;
  rowHeight = measured.node.getBoundingClientRect().height / (measured.to - measured.from);
  for (const block of blocks) if (!block.drawn) block.node.style.height = `${rowHeight * (block.to - block.from)}px`;
}

/** Takes a block's rows out, keeping its height; not while the focus is inside it, unless it is going anyway. */
function undrawBlock(block, going = false) {
  if (!block.drawn || (!going && block.node.contains(document.activeElement))) return;
  block.node.style.height = `${block.node.getBoundingClientRect().height}px`;
  for (const view of [...block.node.children]) {
    const body = view.querySelector(".body");
    if (body !== null) forgetBody(body);
    rowById.delete(Number(view.id.slice("file-".length)));
    spareRows.push(view);
  }
  block.node.replaceChildren();
  block.drawn = false;
}

// Blocks come into the margin a few at a time: each is drawn in a task of
// its own, so that the page answers and draws between them.
const blocksDue = new Set();
let drawingDue = false;

async function drawBlocksDue() {
  if (drawingDue) return;
  drawingDue = true;
  while (blocksDue.size > 0) {
    const [block] = blocksDue;
    blocksDue.delete(block);
    drawBlock(block);
    await nextTask();
  }
  drawingDue = false;
}

/** Draws the rows again for the files shown. */
export function drawList() {
  const list = document.getElementById("rows");
  if (blockObserver === null) list.addEventListener("toggle", rowToggled, true);
  blockObserver ??= new IntersectionObserver(
    (seen) => {
      for (const { target, isIntersecting } of seen) {
        const block = blocks[Number(target.dataset.block)];
        if (block === undefined) continue;
        if (isIntersecting) blocksDue.add(block);
        else {
          blocksDue.delete(block);
          undrawBlock(block);
        }
      }
      drawBlocksDue();
    },
    // Drawn a screen and a half ahead, so that scrolling never meets a gap.
    { rootMargin: "150% 0px" },
  );
  for (const block of blocks) {
    blockObserver.unobserve(block.node);
    undrawBlock(block, true);
  }
  blocksDue.clear();
  rowById.clear();
  entryById.clear();
  const shown = new Set();
  for (const entry of pageState.entries) {
    entryById.set(entry.id, entry);
    shown.add(entry.id);
  }
  for (const id of openIds) if (!shown.has(id)) openIds.delete(id);
  listed = filtered() ? pageState.entries.filter(isListed) : pageState.entries;
  blocks = [];
  for (let from = 0; from < listed.length; from += ROWS_PER_BLOCK) {
    const node = element("div", { class: "block", "data-block": String(blocks.length) });
    const to = Math.min(from + ROWS_PER_BLOCK, listed.length);
    if (rowHeight > 0) node.style.height = `${rowHeight * (to - from)}px`;
    blocks.push({ node, from, to, drawn: false });
  }
  list.replaceChildren(...blocks.map((block) => block.node));
  if (listed.length === 0 && pageState.entries.length > 0) list.append(element("p", { class: "empty" }, emptyListText()));
  if (blocks.length > 0) drawBlock(blocks[0]);
  for (const block of blocks) blockObserver.observe(block.node);
  drawSummary();
}

/** What an empty list says: why no file is listed. */
function emptyListText() {
  if (filters.name !== "") return `No file listed here has a name that holds “${document.getElementById("name-filter").value}”.`;
  return emptiedText(filters);
}

/** Unticks every filter by outcome and empties the name filter: a new pick or a clear lists every file again. */
export function listEveryFile() {
  Object.assign(filters, noFilters());
  document.getElementById("name-filter").value = "";
  for (const { box } of OUTCOME_FILTERS) document.getElementById(box).checked = false;
}

/** Whether the files listed are still those to list: a file read again may have come to fail, or ceased to. */
function listStands() {
  if (!filtered()) return true;
  let i = 0;
  for (const entry of pageState.entries) {
    if (isListed(entry) && listed[i++] !== entry) return false;
  }
  return i === listed.length;
}

/** Shows every drawn row's result again, after a change of form. */
export function refreshRows() {
  if (!listStands()) return drawList();
  for (const [id, view] of rowById) updateRow(view, entryById.get(id));
  drawSummary();
}

/** Shows one file's result again, after it was read again. */
export function refreshRow(id) {
  if (!listStands()) return drawList();
  const view = rowById.get(id);
  if (view !== undefined) updateRow(view, entryById.get(id));
  drawSummary();
}

/** Opens a file's row, drawing its block first, and puts the focus on it. */
function revealFile(id) {
  const index = listed.findIndex((entry) => entry.id === id);
  if (index < 0) return;
  drawBlock(blocks[Math.floor(index / ROWS_PER_BLOCK)]);
  const view = rowById.get(id);
  view.open = true;
  if (view.querySelector(".body") === null) drawBody(view, entryById.get(id));
  const summary = view.querySelector("summary");
  summary.scrollIntoView({ block: "start" });
  summary.classList.add("arrived");
  summary.addEventListener("blur", () => summary.classList.remove("arrived"), { once: true });
  summary.focus();
}

// The failed files that the summary lists by name; Failures only lists
// every one.
const FAILED_LISTED = 100;

/** The first failed files as links, each with its outcome, and how many more there are. */
function failedLinks() {
  const failed = pageState.entries.filter(isFailure);
  const items = failed.slice(0, FAILED_LISTED).map((entry) =>
    element(
      "li",
      {},
      element("a", { href: `#file-${entry.id}`, "data-id": String(entry.id) }, nameView(shownPath(entry))),
      `: ${outcomeText(pageState.results.get(entry.id))}`,
    ),
  );
  if (failed.length > FAILED_LISTED) {
    items.push(element("li", { class: "more" }, `and ${counted(failed.length - FAILED_LISTED)} more: Failures only lists every one.`));
  }
  return items;
}

/** Every failure as text, one line a file: its path, then its outcome line. */
export function failuresText() {
  return pageState.entries
    .filter(isFailure)
    .map((entry) => `${shownPath(entry)}: ${outcomeText(pageState.results.get(entry.id))}\n`)
    .join("");
}

/** Copy the failures: said through the page's live region and beside the button. */
async function copyFailures() {
  const failures = pageState.entries.filter(isFailure).length;
  const copied = (await copyUnshown(failuresText())) === "copied";
  const words = copied ? `Copied the failures of ${plural(failures, "file")}` : "Copy failed: the browser refused the clipboard";
  showCopied(document.getElementById("copy-failures-note"), copied ? "Copied" : words, words);
}

/**
 * "5 files in tree: 3 converted, 2 failed (assembler source for dasm)", the
 * failed ones as links (drawn when their list is opened) and what was left
 * out.
 */
export function drawSummary() {
  const entries = pageState.entries;
  // How many files each filter by outcome keeps.
  const kept = Object.fromEntries(OUTCOME_FILTERS.map(({ key }) => [key, 0]));
  for (const entry of entries) {
    const result = pageState.results.get(entry.id);
    for (const { key, holds } of OUTCOME_FILTERS) if (holds(result)) kept[key]++;
  }
  const failures = kept.failuresOnly;
  const losses = kept.lossesOnly;
  const converted = entries.length - failures;
  const leftOut = pageState.leftOut;
  const hidden = leftOut.filter((file) => file.hidden).length;
  // With no file shown, the folder is the one whose files were all left out.
  const folder = entries.length > 0 ? sharedFolderName() : (pageState.folder?.name ?? sharedFolder(leftOut.map((file) => file.path)));
  document.getElementById("summary").hidden = entries.length === 0 && leftOut.length === 0;
  document.getElementById("summary-text").textContent = summaryHeading({
    files: entries.length,
    converted,
    failed: failures,
    folder,
    formName: formRow(pageState.form).words,
    syntax: pageState.form === "assembler" ? pageState.syntax : null,
    leftOut: leftOut.length,
    hiddenLeftOut: hidden,
    untaken: pageState.untaken.length,
  });
  // Download all and Save into a folder wait for a file to write; Download
  // all says why only while it does, and is described by nothing else.
  const nothing = converted === 0;
  for (const id of ["download-all", "save-into-folder"]) {
    const button = document.getElementById(id);
    button.dataset.nothing = String(nothing);
    button.disabled = nothing || pageState.work !== null;
  }
  const why = nothing;
  document.getElementById("download-all-why").hidden = !why;
  if (why) document.getElementById("download-all").setAttribute("aria-describedby", "download-all-why");
  else document.getElementById("download-all").removeAttribute("aria-describedby");
  document.querySelector(".results-bar").hidden = entries.length === 0;
  // With one file there is no list to come back from, and nothing to clear
  // with none.
  document.getElementById("to-summary").hidden = entries.length < 2;
  document.getElementById("clear").hidden = entries.length === 0 && pageState.leftOut.length === 0;
  // Each offered while it has files to show, and while it is on.
  for (const { key, box } of OUTCOME_FILTERS) document.getElementById(`${box}-choice`).hidden = kept[key] === 0 && !filters[key];
  // Finding a file by its name is offered once the list is longer than a screen.
  const longList = entries.length * (rowHeight > 0 ? rowHeight : 40) > window.innerHeight;
  document.getElementById("name-filter-choice").hidden = !longList && filters.name === "";
  const count = document.getElementById("listed-count");
  count.hidden = !filtered();
  count.textContent = filtered() ? listedText(listed.length, entries.length, counted) : "";
  const lossNote = document.getElementById("losses");
  lossNote.hidden = losses === 0;
  lossNote.textContent = lossesNote(losses) ?? "";
  // Outputs numbered so that no two names meet, and those whose names were made storable.
  let storable = 0;
  for (const reason of renamedNames().values()) if (reason.storable) storable++;
  const renamed = renamedNames().size - storable;
  const rowsSay = (n) => (n === 1 ? "its row says" : "their rows say");
  const renamedNote = document.getElementById("renamed");
  renamedNote.hidden = renamed + storable === 0;
  renamedNote.textContent = [
    renamed === 0 ? "" : `${plural(renamed, "output")} renamed so that no two names meet on Windows or macOS: ${rowsSay(renamed)} which.`,
    storable === 0 ? "" : `${plural(storable, "output")} renamed so that Windows and macOS can store ${storable === 1 ? "it" : "them"}: ${rowsSay(storable)} how.`,
  ]
    .filter((text) => text !== "")
    .join(" ");
  const list = document.getElementById("failed-list");
  list.hidden = failures === 0;
  document.getElementById("copy-failures-choice").hidden = failures === 0;
  list.querySelector("ul").replaceChildren(...(list.open ? failedLinks() : []));
  // The note on folders that the browser listed in part, while their files are shown.
  const noted = (pageState.note?.folders ?? []).filter((name) => entries.some((entry) => entry.path.startsWith(`${name}/`)));
  document.getElementById("take-note").hidden = noted.length === 0;
  document.getElementById("take-note-text").textContent = noted.length === 0 ? "" : takeNoteText(noted);
  const choose = document.getElementById("take-note-folder");
  choose.textContent = `Choose ${noted[0] ?? "the folder"}`;
  choose.dataset.folder = noted[0] ?? "";
  // What Stop left unread, offered to be taken.
  document.getElementById("untaken").hidden = pageState.untaken.length === 0;
  document.getElementById("untaken-text").textContent = pageState.untaken.length === 0 ? "" : untakenText(pageState.untaken.length);
  document.getElementById("left-out").hidden = leftOut.length === 0;
  // With no file shown, the heading has said what was left out.
  document.getElementById("left-out-text").textContent =
    entries.length === 0
      ? ""
      : `${plural(leftOut.length, "other file was", "other files were")} left out${hidden === 0 ? "" : ` (${counted(hidden)} hidden)`}: ` +
        "from a folder, only the instruments (.ins) that are not hidden are converted.";
}

/** What the note on folders dropped from disk says: which may lack files, and which the button chooses. */
function takeNoteText(folders) {
  const named = folders.length === 1 ? folders[0] : `${folders.slice(0, -1).join(", ")} and ${folders.at(-1)}`;
  return (
    `This browser lists a folder dropped from disk only as far as it deems names safe (not con.ins, nor a name with a colon or a hidden character), ` +
    `and does not say whether it kept any back from ${named}. Choose ${folders[0]} to take all of it.`
  );
}

/** Wires the summary's own controls: the failed files' links and converting what was left out. */
export function startSummary() {
  const list = document.getElementById("failed-list");
  list.addEventListener("toggle", () => {
    list.querySelector("ul").replaceChildren(...(list.open ? failedLinks() : []));
  });
  document.getElementById("rows").addEventListener("click", (event) => {
    const off = event.target.closest("button.take-off");
    if (off === null) return;
    // The focus goes to the row after it, or before it at the end, else to the summary.
    const index = listed.findIndex((entry) => entry.id === Number(off.dataset.id));
    const next = listed[index + 1] ?? listed[index - 1];
    takeOff(Number(off.dataset.id));
    const row = next === undefined ? null : document.getElementById(`file-${next.id}`);
    if (row !== null) row.querySelector("summary").focus();
    else if (!document.getElementById("summary").hidden) document.getElementById("summary-text").focus();
    else document.getElementById("files").focus();
  });
  list.addEventListener("click", (event) => {
    const link = event.target.closest("a[data-id]");
    if (link === null) return;
    // The page moves to the file itself: the browser's own jump to #file-N
    // finds no row where its block is not drawn, and takes the focus away.
    event.preventDefault();
    revealFile(Number(link.dataset.id));
  });
  // The boxes of the filters by outcome, in the table's order before the name filter.
  const nameChoice = document.getElementById("name-filter-choice");
  for (const { key, box, label } of OUTCOME_FILTERS) {
    const input = element("input", { type: "checkbox", id: box });
    nameChoice.before(element("label", { id: `${box}-choice` }, input, label));
    input.addEventListener("change", () => {
      filters[key] = input.checked;
      drawList();
    });
  }
  document.getElementById("copy-failures").addEventListener("click", copyFailures);
  document.getElementById("name-filter").addEventListener("input", (event) => {
    filters.name = nameQuery(event.target.value);
    drawList();
  });
  let width = window.innerWidth;
  window.addEventListener("resize", () => {
    if (window.innerWidth === width) return;
    width = window.innerWidth;
    requestAnimationFrame(fitBlocks);
  });
  // A row that the focus comes to under the bar over the list is brought
  // out from under it: Firefox scrolls no element into view that shows at
  // all, whatever the scroll padding says.
  document.getElementById("rows").addEventListener("focusin", (event) => {
    const bar = document.querySelector(".results-bar");
    const foot = bar.getBoundingClientRect().bottom;
    const top = event.target.getBoundingClientRect().top;
    if (!bar.hidden && top < foot) window.scrollBy(0, top - foot - 8);
  });
  // Back to the summary, with the focus: the browser's own jump to the
  // fragment would leave the focus where it was.
  document.getElementById("to-summary").addEventListener("click", (event) => {
    event.preventDefault();
    const heading = document.getElementById("summary-text");
    heading.scrollIntoView({ block: "start" });
    heading.focus();
  });
}
