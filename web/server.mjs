// A small static file server for ponzo online: serves web/ on 127.0.0.1 only (the
// example at /example/), for scripts/run-web.sh and the browser tests. No outside server.
//   node server.mjs [PORT]   (0 or none: a free port) prints the example's address.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const webRoot = path.dirname(fileURLToPath(import.meta.url));

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".tsv": "text/tab-separated-values",
  ".png": "image/png", ".json": "application/json", ".map": "application/json",
};

/**
 * Serves a folder (web/ unless told) on 127.0.0.1; resolves to { url, close }. routes
 * maps further paths to handlers (request, response), for tests that decide how and
 * when an answer comes.
 */
export function serve({ root = webRoot, port = 0, routes = {} } = {}) {
  const server = http.createServer((request, response) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (Object.hasOwn(routes, pathname)) {
      routes[pathname](request, response);
      return;
    }
    let file = path.join(root, path.normalize(pathname));
    if (pathname.endsWith("/")) file = path.join(file, "index.html");
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { "content-type": "text/plain" }).end("not found\n");
      return;
    }
    // Never cached: a page reloaded during development gets the new build.
    response.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream", "cache-control": "no-store" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      const close = () => {
        server.closeAllConnections();
        server.close();
      };
      resolve({ url: `http://127.0.0.1:${server.address().port}`, close });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const port = Number(process.argv[2] ?? 0);
  const { url } = await serve({ port });
  console.log(`ponzo online: the example experiment is at ${url}/example/`);
  console.log(`  a quick look (no instructions, no calibration): ${url}/example/?quick=1&participant=demo`);
  console.log("Ctrl+C stops the server.");
}
