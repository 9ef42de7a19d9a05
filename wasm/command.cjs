#!/usr/bin/env node
// The package's kelpwyn command: the program itself (cli/main.cpp and
// its run sequence, compiled to kelpwyn.wasm beside this file), with the
// host's files and standard output under it. The module imports its
// arguments, standard output and exit from the host (the little of WASI
// that it uses) and its files through open_file (wasm/node_open_file.cpp).
// It runs under node, Deno and Bun. node and Bun ignore SIGXFSZ, so that a
// write past a file-size limit fails as a write and the program says so.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const args = ["kelpwyn", ...process.argv.slice(2)].map((arg) => encoder.encode(`${arg}\0`));
const WASI_EIO = 29;
let memory;
const bytes = () => new Uint8Array(memory.buffer);
const words = () => new DataView(memory.buffer);

function cString(address) {
  const all = bytes();
  const end = all.indexOf(0, address);
  return decoder.decode(all.subarray(address, end));
}

/** Runs the host's call; -1 for any error it throws. */
function attempt(call) {
  try {
    return call();
  } catch {
    return -1;
  }
}

/**
 * The file named by a path, as node decoded it from the command line. node
 * decodes arguments as UTF-8 and puts U+FFFD where a byte is not: such a
 * path names some other file, or none, so it is not opened, and the program
 * reports the path as it reports one that cannot be opened or created.
 */
function openPath(address, writing) {
  const name = cString(address);
  if (name.includes("\uFFFD")) return -1;
  return attempt(() => fs.openSync(name, writing ? "w" : "r"));
}

const imports = {
  kelpwyn: {
    open: openPath,
    read: (descriptor, address, size) => attempt(() => fs.readSync(descriptor, bytes(), address, size, null)),
    write: (descriptor, address, size) => attempt(() => fs.writeSync(descriptor, bytes(), address, size)),
    close: (descriptor) => attempt(() => (fs.closeSync(descriptor), 0)),
  },
  wasi_snapshot_preview1: {
    args_sizes_get(countAddress, sizeAddress) {
      words().setUint32(countAddress, args.length, true);
      words().setUint32(sizeAddress, args.reduce((total, arg) => total + arg.length, 0), true);
      return 0;
    },
    args_get(pointersAddress, bufferAddress) {
      let at = bufferAddress;
      args.forEach((arg, i) => {
        words().setUint32(pointersAddress + 4 * i, at, true);
        bytes().set(arg, at);
        at += arg.length;
      });
      return 0;
    },
    // Standard output and error only: the program writes nothing else this way.
    fd_write(descriptor, vectors, count, writtenAddress) {
      let written = 0;
      for (let i = 0; i < count; i++) {
        const address = words().getUint32(vectors + 8 * i, true);
        const size = words().getUint32(vectors + 8 * i + 4, true);
        const moved = attempt(() => fs.writeSync(descriptor, bytes(), address, size));
        if (moved < 0) return WASI_EIO;
        written += moved;
      }
      words().setUint32(writtenAddress, written, true);
      return 0;
    },
    proc_exit(status) {
      process.exit(status);
    },
  },
};

const compiled = new WebAssembly.Module(fs.readFileSync(path.join(__dirname, "kelpwyn.wasm")));
const instance = new WebAssembly.Instance(compiled, imports);
memory = instance.exports.memory;
instance.exports._start();
