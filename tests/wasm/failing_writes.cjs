// Preloaded into the package's command (node --require), as the file
// system of a failing device would behave, by KELPWYN_FAILING_WRITES:
//   first-to-stdout   the first write to standard output throws EIO, and
//                     the later ones go through: the C library hands its
//                     buffer and the message over as two vectors of one
//                     call, and the first of them fails
//   zero-to-file      every write to a file opened for writing moves 0
//                     bytes, as a write that makes no progress does
//   short-to-stdout   each write to standard output moves at most 5
//                     bytes, as a pipe that is nearly full takes part of
//                     a write: the count that the C library is told must
//                     be what went out, so that it writes the rest
const fs = require("node:fs");
const { openSync, writeSync } = fs;
const writing = new Set();
let stdoutWrites = 0;
fs.openSync = (path, flags, ...rest) => {
  const descriptor = openSync(path, flags, ...rest);
  if (flags === "w") writing.add(descriptor);
  return descriptor;
};
fs.writeSync = (descriptor, ...rest) => {
  const mode = process.env.KELPWYN_FAILING_WRITES;
  if (mode === "first-to-stdout" && descriptor === 1 && ++stdoutWrites === 1) {
    throw Object.assign(new Error("EIO: i/o error, write"), { code: "EIO" });
  }
  if (mode === "zero-to-file" && writing.has(descriptor)) return 0;
  if (mode === "short-to-stdout" && descriptor === 1) {
    const [buffer, offset, length] = rest;
    return writeSync(descriptor, buffer, offset, Math.min(length, 5));
  }
  return writeSync(descriptor, ...rest);
};
