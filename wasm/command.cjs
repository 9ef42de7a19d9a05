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

// node starts its debugger on SIGUSR1, listening on 127.0.0.1:9229, and its
// handler interrupts a read under way. A listener taken off again leaves
// the signal's default action: it ends the run, as it ends the native
// program. Deno and Bun have no such debugger.
if (process.versions.deno === undefined && process.versions.bun === undefined) {
  const none = () => {};
  process.on("SIGUSR1", none);
  process.off("SIGUSR1", none);
}

// Beside the script's own file, through any link to it: under
// --preserve-symlinks-main, node's __dirname is the link's folder (.bin).
const ownFolder = (() => {
  try {
    return path.dirname(fs.realpathSync(__filename));
  } catch {
    return __dirname;
  }
})();
const modulePath = path.join(ownFolder, "kelpwyn.wasm");
// Deno and Bun drop the error of a close (EIO from a share that stores the
// file as it is closed): there the command makes sure of what it wrote.
const closeMayFailSilently = process.versions.deno !== undefined || process.versions.bun !== undefined;

const encoder = new TextEncoder();
// ignoreBOM: a name that starts with U+FEFF keeps it.
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });
const strictDecoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

/** Whether a path names this script's file (through links). */
function isScript(name) {
  const file = identity(name);
  return file !== null && file === identity(__filename);
}

/**
 * The arguments after the script's path, as bytes. node decodes the command
 * line as UTF-8 and puts U+FFFD where a byte is not, so its strings cannot
 * tell such a name from one that holds a real U+FFFD. On Linux the bytes
 * themselves are in /proc/self/cmdline, whose last words are these
 * arguments; they are taken when they decode to exactly node's strings.
 * exact says whether they were.
 */
function commandLine() {
  const given = process.argv.slice(2);
  try {
    const raw = fs.readFileSync("/proc/self/cmdline");
    const words = [];
    for (let start = 0; start < raw.length; ) {
      const end = raw.indexOf(0, start);
      const stop = end < 0 ? raw.length : end;
      words.push(raw.subarray(start, stop));
      start = stop + 1;
    }
    const tail = words.slice(words.length - given.length);
    if (words.length >= given.length && tail.every((word, i) => decoder.decode(word) === given[i])) {
      // Bun drops a "--" that follows the script's path: the word before
      // the tail is then "--", and the one before it the script.
      const before = words.length - given.length - 1;
      const dropped = before >= 1 && decoder.decode(words[before]) === "--" && isScript(decoder.decode(words[before - 1]));
      return { words: dropped ? [words[before], ...tail] : tail, exact: true };
    }
  } catch {
    // Not Linux, or no /proc: node's strings are all there is.
  }
  return { words: given.map((arg) => encoder.encode(arg)), exact: false };
}

const { words: givenWords, exact: exactNames } = commandLine();
const args = [encoder.encode("kelpwyn"), ...givenWords].map((word) => {
  const terminated = new Uint8Array(word.length + 1);
  terminated.set(word);
  return terminated;
});
const WASI_EIO = 29;
let memory;
const bytes = () => new Uint8Array(memory.buffer);
const words = () => new DataView(memory.buffer);

/** The bytes of the zero-terminated string at address. */
function cBytes(address) {
  const all = bytes();
  return all.subarray(address, all.indexOf(0, address));
}

/**
 * Runs the host's call; -1 for any error it throws. A call that a signal
 * interrupted (EINTR) is made again, as the C library's own calls are
 * restarted, but for a close, which has closed the file whatever it says.
 */
function attempt(call, again = true, what = null) {
  for (;;) {
    try {
      return call();
    } catch (error) {
      if (what !== null) permissionFailure(error, what);
      if (!again || error?.code !== "EINTR") return -1;
    }
  }
}

/**
 * A permission that Deno was not given ends the run with Deno's own words,
 * which name the flag (--allow-read, --allow-write): a file that the run
 * was not allowed to touch is no fault of the file.
 */
function permissionFailure(error, what) {
  if (process.versions.deno !== undefined && error?.name === "NotCapable") {
    failRun(`kelpwyn is not allowed to ${what}: ${reason(error)}`);
  }
}

/** The device and file number of a path's file (through links), or null where there is none. */
function identity(name) {
  try {
    const { dev, ino } = fs.statSync(name);
    return `${dev}:${ino}`;
  } catch {
    return null;
  }
}

/**
 * Whether a path names one of the command's own files, under any name (a
 * link, a relative path): writing the module, or this script, would break
 * the install, where the native program's system refuses a write to a
 * running executable.
 */
function isOwnFile(name) {
  const file = identity(name);
  return file !== null && [modulePath, __filename].some((own) => identity(own) === file);
}

/**
 * The file named by a path. A path that is not UTF-8 cannot be opened under
 * its own name through the host's text paths, so it is not opened, and the
 * program reports it as a path that cannot be opened or created. Where the
 * command line's bytes are not known, U+FFFD may stand for such a byte, and
 * a path that holds one is refused for the same reason.
 */
function openPath(address, writing) {
  let name;
  try {
    name = strictDecoder.decode(cBytes(address));
  } catch {
    return -1;
  }
  if (!exactNames && name.includes("\uFFFD")) return -1;
  if (writing && isOwnFile(name)) return -1;
  const descriptor = attempt(() => fs.openSync(name, writing ? "w" : "r"), true, `${writing ? "write" : "read"} ${name}`);
  if (writing && descriptor >= 0 && closeMayFailSilently) destinations.set(descriptor, { name, chunks: [] });
  return descriptor;
}

/** The destinations open for writing where a close may fail silently: name and the bytes written, by descriptor. */
const destinations = new Map();
/** A destination written whose bytes could not be read back: the run cannot say it succeeded. */
let unsure = null;

/**
 * Closes a destination where the engine may drop the close's error: syncs
 * it, closes it, and reads it back. -1 where the file does not hold what was
 * written. A pipe or device takes its bytes at the write, and is only closed.
 */
function closeDestination(descriptor, { name, chunks }) {
  destinations.delete(descriptor);
  let regular;
  try {
    const { dev, ino, mode } = fs.fstatSync(descriptor);
    regular = (mode & fs.constants.S_IFMT) === fs.constants.S_IFREG ? `${dev}:${ino}` : null;
  } catch {
    regular = null;
  }
  const synced = regular === null || attempt(() => (fs.fsyncSync(descriptor), 0)) === 0;
  const closed = attempt(() => (fs.closeSync(descriptor), 0), false);
  if (!synced || closed < 0) return -1;
  if (regular === null) return 0;
  const written = Buffer.concat(chunks);
  let held;
  try {
    // Non-blocking: a FIFO put in its place since is not waited on.
    const reader = fs.openSync(name, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
    try {
      const { dev, ino } = fs.fstatSync(reader);
      held = `${dev}:${ino}` === regular ? fs.readFileSync(reader) : null;
    } finally {
      fs.closeSync(reader);
    }
  } catch (error) {
    permissionFailure(error, `read ${name} back`);
    held = null;
  }
  if (held === null) {
    unsure ??= name;
    return 0;
  }
  return Buffer.compare(held, written) === 0 ? 0 : -1;
}

const imports = {
  kelpwyn: {
    open: openPath,
    read: (descriptor, address, size) => attempt(() => fs.readSync(descriptor, bytes(), address, size, null)),
    write(descriptor, address, size) {
      const moved = attempt(() => fs.writeSync(descriptor, bytes(), address, size));
      destinations.get(descriptor)?.chunks.push(bytes().slice(address, address + Math.max(moved, 0)));
      return moved;
    },
    close(descriptor) {
      const destination = destinations.get(descriptor);
      if (destination !== undefined) return closeDestination(descriptor, destination);
      return attempt(() => (fs.closeSync(descriptor), 0), false);
    },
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
      if (status === 0 && unsure !== null) {
        failRun(`kelpwyn cannot tell whether ${unsure} holds what it wrote: this engine does not report a failed close, and the file could not be read back`);
      }
      process.exit(status);
    },
  },
  env: {
    // The views of memory are made anew for each use.
    emscripten_notify_memory_growth() {},
  },
};

/** A failure of the host or of the module itself: one line, as the program's own messages go, and status 1. */
function failRun(text) {
  attempt(() => fs.writeSync(1, `ERROR: ${text}\n`));
  process.exit(1);
}

/** An error's own words, whatever was thrown. */
const reason = (error) => (error instanceof Error ? error.message : String(error));

/**
 * The module's bytes. It is opened without waiting and read only if it is a
 * regular file: a FIFO in its place would hold the run, a device (a link to
 * /dev/zero) would never end.
 */
function readModule() {
  const descriptor = fs.openSync(modulePath, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
  try {
    if (!fs.fstatSync(descriptor).isFile()) throw new Error("it is not a regular file");
    return fs.readFileSync(descriptor);
  } finally {
    fs.closeSync(descriptor);
  }
}

const UNLOADABLE = `kelpwyn cannot load its WebAssembly module ${modulePath} (installing the package again mends it)`;

function run() {
  if (typeof WebAssembly === "undefined") {
    failRun("kelpwyn needs WebAssembly, which this JavaScript engine does not provide (node --jitless turns it off)");
  }
  let compiled;
  try {
    compiled = new WebAssembly.Module(readModule());
  } catch (error) {
    permissionFailure(error, `read its WebAssembly module ${modulePath}`);
    // Missing, unreadable or not a module: a broken install.
    failRun(`${UNLOADABLE}: ${reason(error)}`);
  }
  let instance;
  try {
    instance = new WebAssembly.Instance(compiled, imports);
  } catch (error) {
    // The engine could not reserve the module's memory (a limit on address space, say).
    if (error instanceof RangeError) failRun(`kelpwyn could not get WebAssembly memory: ${error.message}`);
    // Another module in its place, whose imports are not these.
    failRun(`${UNLOADABLE}: ${reason(error)}`);
  }
  memory = instance.exports.memory;
  if (typeof instance.exports._start !== "function" || !(memory instanceof WebAssembly.Memory)) {
    failRun(`${UNLOADABLE}: it is not the command's module`);
  }
  try {
    instance.exports._start();
  } catch (error) {
    // A trap: the stack overflowed, or the heap could not grow.
    if (error instanceof WebAssembly.RuntimeError) failRun(`kelpwyn stopped on a fault of its WebAssembly module: ${error.message}`);
    failRun(`kelpwyn stopped on a failure of its host: ${reason(error)}`);
  }
}

try {
  run();
} catch (error) {
  // Whatever else the host throws is one line too, never a stack trace.
  failRun(`kelpwyn stopped on a failure of its host: ${reason(error)}`);
}
