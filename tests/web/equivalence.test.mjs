// The browser build plays the same game as the desktop: recorded whole games replayed in
// headless Chromium give byte-identical state dumps at every dump, and pictures equal to the
// desktop's `shot` but for the antialiasing of glyphs.
// usage: node --test equivalence.test.mjs   (KORRIVAN_BINARY: the desktop game; KORRIVAN_WEB: build-web/)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { serveFolder, launchBrowser } from "./harness.mjs";
import { readPng } from "./png.mjs";
import { mashedGame } from "./scripts.mjs";

const binary = process.env.KORRIVAN_BINARY;
const webFolder = process.env.KORRIVAN_WEB;
// Glyph ink of the browser's rasteriser may stray this far from the desktop's.
const GlyphSlack = 2;

let server, browser, page;
before(async () => {
  assert.ok(binary && fs.existsSync(binary), "KORRIVAN_BINARY names the desktop game");
  assert.ok(webFolder && fs.existsSync(path.join(webFolder, "index.html")), "KORRIVAN_WEB names build-web/");
  server = await serveFolder(webFolder);
  browser = await launchBrowser();
  page = await browser.newPage();
  page.on("pageerror", (e) => console.error("page error:", e.message));
  await page.goto(server.url + "index.html?hold=1");
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// The desktop's headless run in a folder of its own (with `scores` as its high-score file
// when given): the files it wrote, by name.
function runDesktop(script, env = {}, scores = null) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "korrivan-web-"));
  try {
    fs.writeFileSync(path.join(dir, "game.txt"), script);
    if (scores) fs.writeFileSync(path.join(dir, "hiscr.hsc"), scores);
    execFileSync(binary, ["--headless", "--script", "game.txt", "--scores", "hiscr.hsc"],
      { cwd: dir, env: { ...process.env, ...env }, stdio: ["ignore", "ignore", "pipe"] });
    const files = new Map();
    for (const name of fs.readdirSync(dir)) if (name !== "game.txt") files.set(name, fs.readFileSync(path.join(dir, name)));
    return files;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Without any font the desktop draws no texts: the difference to its picture is its glyphs.
function runDesktopWithoutFonts(script) {
  const conf = path.join(os.tmpdir(), `korrivan-nofonts-${process.pid}.conf`);
  fs.writeFileSync(conf, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  try {
    return runDesktop(script, { FONTCONFIG_FILE: conf });
  } finally {
    fs.rmSync(conf, { force: true });
  }
}

async function runPage(script, keepScores = false) {
  const result = await page.evaluate(async (text, keep) => {
    const r = await KorrivanRound.start({ script: text, headless: true, watch: false, keepScores: keep });
    const files = {};
    for (const [name, data] of r.files) {
      if (name === "script.txt" || name === "hiscr.hsc" || name.startsWith("fonts/")) continue;
      let s = "";
      for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      files[name] = btoa(s);
    }
    return { code: r.code, stderr: r.stderr, files };
  }, script, keepScores);
  assert.equal(result.code, 0, "the page's game ended with " + result.code + ": " + result.stderr);
  return new Map(Object.entries(result.files).map(([name, b64]) => [name, Buffer.from(b64, "base64")]));
}

// Pixels within `slack` of a pixel where a and b differ.
function near(a, b, width, height, slack) {
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      if (a[y * width + x] === b[y * width + x]) continue;
      for (let dy = -slack; dy <= slack; ++dy)
        for (let dx = -slack; dx <= slack; ++dx) {
          const yy = y + dy, xx = x + dx;
          if (yy >= 0 && yy < height && xx >= 0 && xx < width) out[yy * width + xx] = 1;
        }
    }
  return out;
}

// Equal away from the glyphs of either picture (the pixels where it differs from the
// desktop's picture drawn without any font); near them, the page's ink and the desktop's lie
// within a pixel of each other, so the same texts stand in the same places.
function comparePictures(name, desktop, page, bare) {
  const { width, height } = desktop;
  const desktopGlyphs = near(desktop.pixels, bare.pixels, width, height, GlyphSlack);
  const pageGlyphs = near(page.pixels, bare.pixels, width, height, GlyphSlack);
  const pageInk = near(page.pixels, bare.pixels, width, height, 0);
  const desktopInk = near(desktop.pixels, bare.pixels, width, height, 0);
  const pageNear = near(page.pixels, bare.pixels, width, height, 1);
  const desktopNear = near(desktop.pixels, bare.pixels, width, height, 1);
  let outside = 0, inked = 0, strayPage = 0, strayDesktop = 0, desktopInked = 0;
  for (let i = 0; i < width * height; ++i) {
    if (!desktopGlyphs[i] && !pageGlyphs[i] && page.pixels[i] !== desktop.pixels[i]) ++outside;
    if (pageInk[i]) { ++inked; if (!desktopNear[i]) ++strayPage; }
    if (desktopInk[i]) { ++desktopInked; if (!pageNear[i]) ++strayDesktop; }
  }
  assert.equal(outside, 0, `${name}: ${outside} pixels differ away from any text`);
  assert.ok(strayPage <= inked * 0.05, `${name}: ${strayPage} of the page's ${inked} text pixels lie where the desktop has none`);
  assert.ok(strayDesktop <= desktopInked * 0.05,
    `${name}: ${strayDesktop} of the desktop's ${desktopInked} text pixels lie where the page has none`);
}

const games = [
  { name: "5 Stages", seed: 13, opening: ["space", "space"], waits: 16000 },
  { name: "5 Stocks", seed: 23, opening: ["down", "space"], waits: 16000 },
  { name: "Single Game with pads, menus and pauses", seed: 37, opening: ["down", "down", "space"], waits: 16000, pads: true },
];

const screensShot = new Set();

for (const game of games) {
  test(`${game.name}: every state dump and picture as on the desktop`, async () => {
    const script = mashedGame(game);
    const desktop = runDesktop(script);
    const bare = runDesktopWithoutFonts(script);
    const web = await runPage(script);
    desktop.delete("hiscr.hsc");
    bare.delete("hiscr.hsc");
    const dumps = [...desktop.keys()].filter((n) => n.endsWith(".json")).sort();
    const shots = [...desktop.keys()].filter((n) => n.endsWith(".png")).sort();
    assert.ok(dumps.length > 100 && shots.length > 10, "the desktop wrote its dumps and pictures");
    assert.deepEqual([...web.keys()].sort(), [...desktop.keys()].sort(), "the page wrote the same files");
    for (const name of dumps) {
      if (!web.get(name).equals(desktop.get(name)))
        assert.fail(`${name} differs:\n desktop ${desktop.get(name).toString().slice(0, 400)}\n page    ${web.get(name).toString().slice(0, 400)}`);
    }
    for (const name of shots) {
      comparePictures(name, readPng(desktop.get(name)), readPng(web.get(name)), readPng(bare.get(name)));
      const dump = JSON.parse(desktop.get(name.replace("shot", "state").replace(".png", ".json")).toString());
      screensShot.add(dump.Screen);
    }
  });
}

test("the pictures compared cover every screen", () => {
  for (const screen of ["Title", "SingleGameSetup", "Match", "Paused", "RoundEnd", "EndOfGame"])
    assert.ok(screensShot.has(screen), `no picture of ${screen} among ${[...screensShot].join(", ")}`);
});

// The table as a game loads it from a file: its dump right after start-up.
const LoadOnly = "5 state table.json\n6 close\n";
const tableOf = (dump) => JSON.stringify([JSON.parse(dump).HighScoreStages, JSON.parse(dump).HighScorePoints]);

test("the high-score file lives in the page's local storage, in the desktop's format", async () => {
  const game = mashedGame(games[1]);
  const desktop = runDesktop(game);
  const defaults = runDesktop(LoadOnly).get("table.json");
  const last = [...desktop.keys()].filter((n) => n.endsWith(".json")).sort().pop();
  assert.notEqual(tableOf(desktop.get(last)), tableOf(defaults), "the game ranks a new record");
  await page.evaluate(() => localStorage.clear());
  await runPage(game, true);
  const stored = await page.evaluate(() => localStorage.getItem("korrivanround/hiscr.hsc"));
  assert.ok(stored, "the page kept the high-score file");
  // The same noise from the same seed: the very bytes the desktop wrote.
  assert.equal(stored, desktop.get("hiscr.hsc").toString("latin1"));
  assert.match(stored, /^("[#-|]{18}"\r\n){12}$/);
  // Read back by the desktop, and by the page on its next visit: the same table.
  const fromDesktop = runDesktop(LoadOnly, {}, Buffer.from(stored, "latin1")).get("table.json");
  await page.reload();
  const fromPage = (await runPage(LoadOnly, true)).get("table.json");
  assert.equal(tableOf(fromPage), tableOf(fromDesktop));
  assert.equal(fromPage.toString(), fromDesktop.toString());
});
