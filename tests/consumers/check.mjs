// The npm package wherever JavaScript runs, installed from its tarball as a
// user installs it (npm install --engine-strict, offline):
//   node 20, 22, 24, 26  the end-to-end table against the installed command,
//                        the API tests (tests/wasm/api.mjs), the command
//                        under the engine (tests/wasm/engines.mjs), import
//                        and require, and the package's budget
//                        (bench/measure_node.mjs)
//   Deno, Bun            the API tests, the end-to-end table and the
//                        command under the engine
//   every engine         the package README's table of engine limits
//                        (tests/wasm/engine_limits.mjs check)
//   TypeScript           the types checked under nodenext in a module and
//                        in a commonjs project and under bundler
//                        resolution; the emitted program run
//   node bundle          an app bundled by esbuild --platform=node, moved
//                        away from node_modules, converts
//   browsers             an app bundled by esbuild, vite and webpack, and
//                        the unbundled ES modules, served on 127.0.0.1, in
//                        headless Chromium and Firefox: every example and
//                        fixture in every form against the native program
// Every runtime and tool comes from this folder's lockfile (npm ci), the
// browsers from Debian, puppeteer-core from web/'s lockfile.
//
// usage: node tests/consumers/check.mjs TARBALL NATIVE_EXE
// Closes with "consumers: N passed, N failed" and exits 1 on any failure.
import { spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { FORM_OPTIONS, instrumentFiles, nativeConversion } from "../wasm/conversions.js";
import { serve } from "../web/serve.js";

const here = fileURLToPath(new URL(".", import.meta.url));
const root = resolve(here, "../..");
const tools = join(here, "node_modules");
const [tarball, native] = process.argv.slice(2).map((path) => path && resolve(path));
if (!native) {
  console.error("usage: node tests/consumers/check.mjs TARBALL NATIVE_EXE");
  process.exit(2);
}

const NODE_LINES = [20, 22, 24, 26];
const nodeOf = (line) => join(tools, `node${line}`, "bin", "node");
const npmCli = join(tools, "npm", "bin", "npm-cli.js");
const deno = [join(tools, "@deno", "linux-x64-glibc", "deno"), "run", "-A"];
const bun = [join(tools, "@oven", "bun-linux-x64", "bin", "bun")];
// Every form, as the API tests hold them to the module's own list.
const FORMS = Object.keys(FORM_OPTIONS);

const work = mkdtempSync(join(tmpdir(), "kelpwyn-consumers-"));
let passed = 0;
let failed = 0;

function report(name, problem) {
  if (problem === null) {
    passed++;
    console.log(`ok: ${name}`);
  } else {
    failed++;
    console.log(`FAILED: ${name}: ${problem}`);
  }
}

/** Runs a command; null when it exits 0, else what it said. */
function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: "utf8", maxBuffer: 64 << 20, ...options });
  if (result.status === 0) return null;
  return `${[command, ...args].join(" ")} exited with ${result.status ?? result.signal}: ${(result.stdout ?? "") + (result.stderr ?? "") || result.error}`.slice(-3000);
}

async function step(name, body) {
  try {
    report(name, (await body()) ?? null);
  } catch (error) {
    report(name, error.stack ?? String(error));
  }
}

/** A project folder with the tarball installed by npm under the given node. */
function project(name, line = 22, type = "module") {
  const folder = join(work, name);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "package.json"), JSON.stringify({ name: `consumer-${name}`, private: true, type }));
  const problem = run(nodeOf(line), [npmCli, "install", "--engine-strict", "--offline", "--no-audit", "--no-fund", tarball], {
    cwd: folder,
  });
  if (problem !== null) throw new Error(problem);
  return folder;
}

const lead = join(root, "examples", "lead.ins");
const leadHex = "080900df81a041a000";

const apiEnvironment = (installed) => ({ ...process.env, KELPWYN_PACKAGE: installed, KELPWYN_NATIVE: native });
// tests/wasm/engines.mjs, run by node 22, against the installed command under an engine.
const engineChecks = (installed, engine, path) =>
  run(nodeOf(22), [join(root, "tests/wasm/engines.mjs")], {
    env: { ...apiEnvironment(installed), KELPWYN_ENGINE: engine, KELPWYN_ENGINE_PATH: path },
  });
const e2e = (launcher, command, ...options) =>
  run("bash", [join(root, "tests/e2e/run_cases.sh"), "--utf8-names", ...options, "--exec-prefix", launcher.join(" "), command]);

// --- node lines, Deno and Bun ------------------------------------------------

for (const line of NODE_LINES) {
  let folder;
  await step(`node ${line}: npm install --engine-strict of the tarball`, () => {
    folder = project(`node${line}`, line);
  });
  if (folder === undefined) continue;
  const installed = join(folder, "node_modules", "kelpwyn");
  const node = nodeOf(line);
  cpSync(join(here, "apps", "node"), folder, { recursive: true });
  await step(`node ${line}: the end-to-end table against the installed command`, () =>
    e2e([node], join(installed, "bin", "kelpwyn.cjs")),
  );
  await step(`node ${line}: the API tests`, () =>
    run(node, [join(root, "tests/wasm/api.mjs")], { env: apiEnvironment(installed) }),
  );
  await step(`node ${line}: the command under the engine`, () => engineChecks(installed, "node", node));
  for (const app of ["app.mjs", "app.cjs"]) {
    await step(`node ${line}: ${app === "app.cjs" ? "require" : "import"} in an app`, () => {
      const result = spawnSync(node, [app, lead], { cwd: folder, encoding: "utf8" });
      return result.stdout === `0 ${leadHex}\n` ? null : `it printed ${result.stdout}${result.stderr}`;
    });
  }
  await step(`node ${line}: within the package's budget`, () => {
    const result = spawnSync(node, [join(root, "bench/measure_node.mjs"), installed], { encoding: "utf8" });
    console.log(result.stdout.trimEnd().replace(/^/gm, `   node ${line}: `));
    return result.status === 0 ? null : result.stderr;
  });
}

// Deno writes its cache at every start, so that it cannot start at all
// under a file-size limit: those cases are its own to skip.
for (const [name, launcher, ...options] of [
  ["Deno", deno, "--without", "file-size-limit"],
  ["Bun", bun],
]) {
  const installed = join(work, "node22", "node_modules", "kelpwyn");
  await step(`${name}: the API tests`, () =>
    run(launcher[0], [...launcher.slice(1), join(root, "tests/wasm/api.mjs")], { env: apiEnvironment(installed) }),
  );
  await step(`${name}: the end-to-end table against the package's command`, () =>
    e2e(launcher, join(installed, "bin", "kelpwyn.cjs"), ...options),
  );
  await step(`${name}: the command under the engine`, () => engineChecks(installed, name.toLowerCase(), launcher[0]));
}

// The package README's table of engine limits, each figure the lowest at
// which lead.ins converts, checked on this machine.
await step("the package README's engine limits hold on this machine", () => {
  const installed = join(work, "node22", "node_modules", "kelpwyn");
  const result = spawnSync(nodeOf(22), [join(root, "tests/wasm/engine_limits.mjs"), "check", installed, join(installed, "README.md")], { encoding: "utf8" });
  console.log(result.stdout.trimEnd().replace(/^/gm, "   "));
  return result.status === 0 ? null : `${result.stdout.split("\n").filter((line) => line.startsWith("FAILED")).join("; ")}${result.stderr}`;
});

// --- TypeScript ----------------------------------------------------------------

const tsc = join(tools, "typescript", "bin", "tsc");
for (const flavour of ["module", "commonjs", "bundler"]) {
  await step(`TypeScript, ${flavour}: the types check and the emitted program runs`, () => {
    const folder = project(`ts-${flavour}`, 22, flavour === "commonjs" ? "commonjs" : "module");
    cpSync(join(here, "apps", "typescript"), join(folder, "src"), { recursive: true });
    const problem = run(nodeOf(22), [tsc, "-p", join(folder, "src", flavour)]);
    if (problem !== null) return problem;
    const result = spawnSync(nodeOf(22), [join(folder, "src", flavour, "out", "main.js"), lead], { encoding: "utf8" });
    const expected = `0 9 none ${Buffer.from("        !byte $08,$09,$00,$DF,$81,$A0,$41,$A0,$00").toString("hex")}\n`;
    return result.stdout === expected ? null : `it printed ${result.stdout}${result.stderr}`;
  });
}

// A strict project (strict, exactOptionalPropertyTypes, noUncheckedIndexedAccess,
// verbatimModuleSyntax, the DOM's lib) under every TypeScript of the lockfile:
// a result narrowed by its status, its bytes given to Blob, Response and
// crypto.subtle.digest.
const typescripts = { "5.6": "typescript56", "5.9": "typescript", 7: "typescript7" };
let strictFolder;
await step("TypeScript, strict: npm install of the tarball", () => {
  strictFolder = project("ts-strict", 22, "module");
  cpSync(join(here, "apps", "typescript"), join(strictFolder, "src"), { recursive: true });
});
for (const [version, name] of strictFolder === undefined ? [] : Object.entries(typescripts)) {
  await step(`TypeScript ${version}, strict: the types check and the emitted program runs`, () => {
    const compiler = join(tools, name, "bin", "tsc");
    const said = spawnSync(nodeOf(22), [compiler, "--version"], { encoding: "utf8" }).stdout.trim();
    if (!said.startsWith(`Version ${version}`)) return `${name} says ${said}`;
    rmSync(join(strictFolder, "src", "strict", "out"), { recursive: true, force: true });
    const problem = run(nodeOf(22), [compiler, "-p", join(strictFolder, "src", "strict")]);
    if (problem !== null) return problem;
    const converted = spawnSync(nodeOf(22), [join(strictFolder, "src", "strict", "out", "strict.js"), lead, "acme"], { encoding: "utf8" });
    const failed = spawnSync(nodeOf(22), [join(strictFolder, "src", "strict", "out", "strict.js"), join(root, "examples", "harsh_noise.ins")], { encoding: "utf8" });
    const printed = `${converted.stdout}${converted.stderr}${failed.stdout}${failed.stderr}`;
    return printed === "converted 49 49 32 0\nwaveform waveform 40 none\n" ? null : `it printed ${printed}`;
  });
}

// --- bundles -------------------------------------------------------------------

const esbuild = join(tools, "esbuild", "bin", "esbuild");
let web;
await step("an app bundled by esbuild for node works away from node_modules", () => {
  web = project("apps", 22);
  cpSync(join(here, "apps"), web, { recursive: true });
  const problem = run(esbuild, ["--bundle", "--platform=node", "--format=esm", "--log-level=warning", "node/app.mjs", "--outfile=bundle/app.mjs"], { cwd: web });
  if (problem !== null) return problem;
  const away = mkdtempSync(join(tmpdir(), "kelpwyn-bundle-"));
  cpSync(join(web, "bundle", "app.mjs"), join(away, "app.mjs"));
  const result = spawnSync(nodeOf(22), ["app.mjs", lead, "binary"], { cwd: away, encoding: "utf8" });
  rmSync(away, { recursive: true, force: true });
  return result.stdout === `0 ${leadHex}\n` ? null : `it printed ${result.stdout}${result.stderr}`;
});

const bundlers = {
  esbuild: () =>
    run(esbuild, ["--bundle", "--platform=browser", "--format=esm", "--log-level=warning", "browser/main.js", "--outfile=esbuild/main.js"], { cwd: web }) ??
    (cpSync(join(web, "browser", "index.html"), join(web, "esbuild", "index.html")), null),
  vite: () =>
    // --base ./: the app is served from a folder of the server, not its root.
    run(nodeOf(22), [join(tools, "vite", "bin", "vite.js"), "build", "--logLevel", "warn", "--base", "./", "--outDir", "../vite", "--emptyOutDir"], {
      cwd: join(web, "browser"),
    }),
  webpack: () =>
    run(nodeOf(22), [join(tools, "webpack-cli", "bin", "cli.js"), "--mode", "production", "--entry", "./browser/main.js", "--output-path", "webpack", "--output-filename", "main.js"], { cwd: web }) ??
    (cpSync(join(web, "browser", "index.html"), join(web, "webpack", "index.html")), null),
};
const pages = { unbundled: "browser/unbundled.html" };
if (web !== undefined) {
  // The unbundled page imports the installed package through an import map.
  cpSync(join(web, "node_modules"), join(web, "browser", "node_modules"), { recursive: true });
  for (const [name, bundle] of Object.entries(bundlers)) {
    await step(`${name}: bundles the browser app with no configuration`, bundle);
    pages[name] = `${name}/index.html`;
  }
}

// --- browsers ------------------------------------------------------------------


const expected = instrumentFiles().map(([name, bytes]) => [
  name,
  [...bytes],
  FORMS.map((form) => {
    const result = nativeConversion(native, bytes, form);
    return { status: result.status, message: result.message, output: result.output === null ? null : [...result.output] };
  }),
]);

if (web !== undefined) {
  const { launchBrowser } = await import("../web/browser.js");
  const server = await serve(web);
  try {
    for (const browserName of ["chromium", "firefox"]) {
      let browser;
      await step(`${browserName}: starts`, async () => {
        browser = await launchBrowser({ browser: browserName });
      });
      if (browser === undefined) continue;
      try {
        for (const [name, path] of Object.entries(pages)) {
          await step(`${browserName}: the ${name} app converts every example and fixture in every form`, async () => {
            const page = await browser.newPage();
            const errors = [];
            page.on("pageerror", (error) => errors.push(error.message));
            try {
              await page.goto(`${server.url}/${path}`);
              await page.waitForFunction(() => window.kelpwynApp !== undefined, { timeout: 15000 });
              const got = await page.evaluate((files, forms) => {
                return files.map(([name, bytes]) => [
                  name,
                  forms.map((form) => {
                    const result = window.kelpwynApp.convert(new Uint8Array(bytes), form);
                    return { status: result.status, message: result.message, output: result.output === null ? null : [...result.output] };
                  }),
                ]);
              }, expected.map(([name, bytes]) => [name, bytes]), FORMS);
              const wrong = got.filter(([name, results], i) => JSON.stringify(results) !== JSON.stringify(expected[i][2])).map(([name]) => name);
              if (errors.length > 0) return `the page threw: ${errors.join("; ")}`;
              return wrong.length === 0 ? null : `differs from the native program for ${wrong.join(", ")}`;
            } finally {
              await page.close();
            }
          });
        }
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.stop();
  }
}

rmSync(work, { recursive: true, force: true });
console.log(`consumers: ${passed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;
