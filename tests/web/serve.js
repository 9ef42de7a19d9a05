// Serves a folder on 127.0.0.1 with Python's static server, on a port of the
// system's choosing, for the tests that load pages over http.
import { spawn } from "node:child_process";

/** Resolves to { url, stop } once the server listens. */
export function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", ["-m", "http.server", "--bind", "127.0.0.1", "0"], { cwd: folder, stdio: ["ignore", "pipe", "pipe"] });
    let said = "";
    const seen = (chunk) => {
      said += chunk;
      const port = said.match(/port (\d+)/);
      if (port) resolve({ url: `http://127.0.0.1:${port[1]}`, stop: () => server.kill() });
    };
    server.stdout.on("data", seen);
    server.stderr.on("data", seen);
    server.on("exit", (code) => reject(new Error(`the server exited with ${code}: ${said}`)));
  });
}
