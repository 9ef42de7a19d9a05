// Download all: one zip of every converted file, each member at its path
// inside the picked folder, named as its own download is. The zip is
// written a few members at a time, so that the page keeps answering while
// ten thousand go in, and its bytes are the same each time for one take.
import { outputNames, pageState, setWork, sharedFolderName, stopWanted } from "./page_state.js";
import { zipName } from "./output_names.js";
import { inSlices, nextTask } from "./scheduler.js";
import { memberTime } from "./zip_member_time.js";

/**
 * One member, stored as it is: an effect's file is a few hundred bytes at
 * most, which deflating barely shrinks, and deflating ten thousand of them
 * costs seconds and a great deal of memory.
 */
function addMember(zip, name, bytes, time) {
  const member = new fflate.ZipPassThrough(name);
  member.mtime = time;
  zip.add(member);
  member.push(bytes, true);
}

/** The zip's name and bytes for what is shown, in the chosen form. */
async function buildZip() {
  setWork("Zipping", 0, 0);
  // The names of ten thousand take a task of their own.
  await nextTask();
  const names = outputNames();
  await nextTask();
  const members = pageState.entries.filter((entry) => pageState.results.get(entry.id).status === 0);
  const chunks = [];
  // fflate, bundled into the page (its own licence is kept with it); its
  // streaming writer hands each part over as soon as it is written.
  const zip = new fflate.Zip((error, chunk) => {
    if (error) throw error;
    chunks.push(chunk);
  });
  let done = 0;
  let shown = 0;
  setWork("Zipping", 0, members.length);
  await inSlices(
    members,
    (entry) => {
      addMember(zip, names.get(entry.id), pageState.results.get(entry.id).output, memberTime(entry));
      if (++done - shown >= 200) {
        setWork("Zipping", done, members.length);
        shown = done;
      }
    },
    () => !stopWanted(),
  );
  // The central directory of ten thousand members takes Chromium 20 to
  // 40 ms: a task of its own, not the last slice's.
  await nextTask();
  // Half a zip is no use to anyone: stopped, even in its last slice, none is made.
  if (stopWanted()) {
    pageState.stopped = "Stopped: no zip was made.";
    setWork(null);
    return null;
  }
  zip.end();
  await nextTask();
  // One buffer, not the tens of thousands of parts that the writer gave.
  const bytes = new Uint8Array(chunks.reduce((length, chunk) => length + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  setWork(null);
  return { name: zipName(sharedFolderName(), pageState.form, pageState.syntax), bytes: new Blob([bytes], { type: "application/zip" }) };
}

/** Builds the zip and hands it to the browser as a download; false where Stop ended it first. */
export async function downloadAll() {
  const zip = await buildZip();
  if (zip === null) return false;
  const { name, bytes } = zip;
  const url = URL.createObjectURL(bytes);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  return true;
}
