// Download all: one zip of every converted file, each member at its path
// inside the picked folder, named as its own download is. The zip is
// written a few members at a time, so that the page keeps answering while
// ten thousand go in, and its bytes are the same each time.
import { outputNames, pageState, setWork, sharedFolderName, inSlices } from "./page_state.js";
import { zipName } from "./output_names.js";

// A member's time: a fixed one, so that the same files give the same bytes
// (the format keeps local time, so it is given in local time).
const ZIP_TIME = new Date(1980, 0, 1);

/** The zip's name and bytes for what is shown, in the chosen form. */
export async function buildZip() {
  const names = outputNames();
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
  await inSlices(members, (entry) => {
    const member = new fflate.ZipDeflate(names.get(entry.id), { level: 9 });
    member.mtime = ZIP_TIME;
    zip.add(member);
    member.push(pageState.results.get(entry.id).output, true);
    if (++done - shown >= 200) {
      setWork("Zipping", done, members.length);
      shown = done;
    }
  });
  zip.end();
  setWork(null);
  return { name: zipName(sharedFolderName(), pageState.form, pageState.syntax), bytes: new Blob(chunks, { type: "application/zip" }) };
}

/** Builds the zip and hands it to the browser as a download. */
export async function downloadAll() {
  const { name, bytes } = await buildZip();
  const url = URL.createObjectURL(bytes);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}
