// Preloaded into the package's command (node --require): the close of every
// file opened for writing fails after it has closed, as a network file
// system reports a write error there.
const fs = require("node:fs");
const { openSync, closeSync } = fs;
const writing = new Set();
fs.openSync = (path, flags, ...rest) => {
  const descriptor = openSync(path, flags, ...rest);
  if (flags === "w") writing.add(descriptor);
  return descriptor;
};
fs.closeSync = (descriptor) => {
  closeSync(descriptor);
  if (writing.has(descriptor)) throw Object.assign(new Error("EIO: i/o error, close"), { code: "EIO" });
};
