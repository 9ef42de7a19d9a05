// Starts the headless Chromium that the page's tests and benchmark drive:
// the one named by KELPWYN_CHROMIUM, else chromium (or chromium-browser,
// google-chrome) on PATH.
import { accessSync, constants } from "node:fs";
import { delimiter, join } from "node:path";
import puppeteer from "puppeteer-core";

function findChromium() {
  if (process.env.KELPWYN_CHROMIUM) return process.env.KELPWYN_CHROMIUM;
  for (const folder of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      try {
        accessSync(join(folder, name), constants.X_OK);
        return join(folder, name);
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error("no Chromium found: install it (Debian: chromium) or set KELPWYN_CHROMIUM");
}

/** Launches Chromium; downloads, when a folder is given, land there. */
export function launchBrowser({ downloadPath } = {}) {
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    // No connection of the browser's own: this machine reaches nothing,
    // and the test counts every request.
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  // Chromium will not start as root with its sandbox; users are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const options = { executablePath: findChromium(), headless: true, args };
  if (downloadPath) options.downloadBehavior = { policy: "allow", downloadPath };
  return puppeteer.launch(options);
}
