// Preloaded into the package's command (node --require): every other open
// of a file that the program names, and every other read or write of such
// a file or of standard output, throws EINTR before it does anything, as a
// call that a signal interrupts does, and is done when it is made again.
// (The command's own loading, of its module and of /proc, is left alone.)
const fs = require("node:fs");
const { openSync, readSync, writeSync } = fs;
const named = new Set([1]);
let calls = 0;
const interrupted = (name) => ++calls % 2 === 1 && Object.assign(new Error(`EINTR: interrupted system call, ${name}`), { code: "EINTR" });
fs.openSync = (path, ...rest) => {
  if (typeof path !== "string" || path.endsWith(".wasm") || path.startsWith("/proc/")) return openSync(path, ...rest);
  const error = interrupted("open");
  if (error) throw error;
  const descriptor = openSync(path, ...rest);
  named.add(descriptor);
  return descriptor;
};
for (const [name, original] of [["readSync", readSync], ["writeSync", writeSync]]) {
  fs[name] = (descriptor, ...rest) => {
    const error = named.has(descriptor) && interrupted(name);
    if (error) throw error;
    return original(descriptor, ...rest);
  };
}
