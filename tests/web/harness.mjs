// What the browser tests share: a static server for build-web/ on this machine only, and
// Debian's Chromium, headless, driven through puppeteer-core (which downloads no browser).
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const Types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".ttf": "font/ttf", ".otf": "font/otf", ".txt": "text/plain; charset=utf-8" };

// Serves the files of `folder` and nothing outside it, gzipped where the browser takes it,
// as a web server does; resolves to { url, close }.
export function serveFolder(folder) {
  const root = path.resolve(folder);
  const zipped = new Map();  // file -> [its mtime, its gzipped bytes]
  const gzipped = (file) => {
    const mtime = fs.statSync(file).mtimeMs;
    if (!zipped.has(file) || zipped.get(file)[0] !== mtime)
      zipped.set(file, [mtime, zlib.gzipSync(fs.readFileSync(file), { level: 9 })]);
    return zipped.get(file)[1];
  };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
    const file = path.resolve(root, "." + (name.endsWith("/") ? name + "index.html" : name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const headers = { "Content-Type": Types[path.extname(file)] || "application/octet-stream" };
    let body;
    if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
      body = gzipped(file);
      headers["Content-Encoding"] = "gzip";
    } else {
      body = fs.readFileSync(file);
    }
    headers["Content-Length"] = body.length;
    res.writeHead(200, headers);
    res.end(body);
  });
  return new Promise((resolve, reject) => {
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

export function findChromium() {
  for (const c of [process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"])
    if (c && fs.existsSync(c)) return c;
  return null;
}

export async function launchBrowser(extraArgs = []) {
  return puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    // Root in a container has no user namespaces for the sandbox.
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding", ...extraArgs],
  });
}
