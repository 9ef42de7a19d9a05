// Starts the headless browser that the page's tests, the package's browser
// apps and the benchmark drive: Chromium (KELPWYN_CHROMIUM, else chromium,
// chromium-browser or google-chrome on PATH) or Firefox (KELPWYN_FIREFOX,
// else firefox-esr or firefox on PATH), both through puppeteer-core.
import { accessSync, constants } from "node:fs";
import { delimiter, join } from "node:path";
import puppeteer from "puppeteer-core";

const EXECUTABLES = {
  chromium: { variable: "KELPWYN_CHROMIUM", names: ["chromium", "chromium-browser", "google-chrome"], debian: "chromium" },
  firefox: { variable: "KELPWYN_FIREFOX", names: ["firefox-esr", "firefox"], debian: "firefox-esr" },
};

function findExecutable(browser) {
  const { variable, names, debian } = EXECUTABLES[browser];
  if (process.env[variable]) return process.env[variable];
  for (const folder of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of names) {
      try {
        accessSync(join(folder, name), constants.X_OK);
        return join(folder, name);
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error(`no ${browser} found: install it (Debian: ${debian}) or set ${variable}`);
}

/**
 * Launches the browser ("chromium", the default, or "firefox"); downloads,
 * when a folder is given, land there. args are Chromium's further switches,
 * prefs Firefox's further preferences; protocolTimeout, how long a command
 * of the driver's waits for the browser's answer, in ms (puppeteer's
 * default, 180 s, unless given).
 */
export function launchBrowser({ browser = "chromium", downloadPath, args: more = [], prefs: morePrefs = {}, protocolTimeout } = {}) {
  const executablePath = findExecutable(browser);
  if (browser === "firefox") {
    // WebDriver BiDi; no connection of the browser's own.
    const prefs = { "network.connectivity-service.enabled": false, "app.update.enabled": false, ...morePrefs };
    if (downloadPath) {
      // The downloads panel, which opens at each download, would take the
      // keyboard's focus away from the page.
      Object.assign(prefs, { "browser.download.dir": downloadPath, "browser.download.folderList": 2, "browser.download.alwaysOpenPanel": false });
    }
    return puppeteer.launch({ browser: "firefox", executablePath, headless: true, extraPrefsFirefox: prefs, protocolTimeout });
  }
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    // No connection of the browser's own: this machine reaches nothing,
    // and the test counts every request.
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    ...more,
  ];
  // Chromium will not start as root with its sandbox; users are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const options = { executablePath, headless: true, args, protocolTimeout };
  if (downloadPath) options.downloadBehavior = { policy: "allow", downloadPath };
  return puppeteer.launch(options);
}
