// Preloaded into the package's command (node --require): /proc/self/cmdline
// cannot be read, as on a system without /proc, so the command has only
// node's decoded strings of its arguments.
const fs = require("node:fs");
const { readFileSync } = fs;
fs.readFileSync = (path, ...rest) => {
  if (path === "/proc/self/cmdline") throw Object.assign(new Error("ENOENT: no /proc"), { code: "ENOENT" });
  return readFileSync(path, ...rest);
};
