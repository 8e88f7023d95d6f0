// The page as it arrives over a slow line, in headless Chromium: a progress bar from its first
// bytes, fonts cut to the characters the pictures and menus use (and nothing those use
// lost), and the whole at most 1.5 MB gzipped. How soon the title comes over that line is a
// figure of scripts/measure-web, not a test's.
// usage: node --test loading.test.mjs   (KORRIVAN_WEB: build-web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { usePage, newPage, menuItem, webFolder } from "./game_page.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const GzippedLimit = 1.5e6;
// A line of 10 Mbit/s each way, 40 ms each round trip.
const Line = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };

const ctx = usePage();

test("the whole page is at most 1.5 MB gzipped", () => {
  let bytes = 0;
  for (const name of fs.readdirSync(webFolder)) bytes += zlib.gzipSync(fs.readFileSync(path.join(webFolder, name)), { level: 9 }).length;
  assert.ok(bytes <= GzippedLimit, `${bytes} bytes gzipped`);
});

// One load over the throttled line: the progress the bar showed, and when the title came.
async function throttledLoad() {
  const page = await newPage(ctx);
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  await cdp.send("Network.emulateNetworkConditions", Line);
  await page.evaluateOnNewDocument(() => {
    window.progress = [];
    document.addEventListener("readystatechange", () => {
      const bar = document.querySelector(".loading");
      if (document.readyState !== "interactive" || !bar) return;
      window.progress.push(["shown", !bar.hidden && bar.getBoundingClientRect().width > 0]);
      new MutationObserver(() => window.progress.push([bar.getAttribute("aria-valuenow"), bar.hidden]))
        .observe(bar, { attributes: true });
    });
  });
  await page.goto(ctx.server.url + "index.html");
  await page.waitForFunction(() => KorrivanRound.firstFrameTime() !== null, { timeout: 30000 });
  const result = await page.evaluate(() => ({ title: KorrivanRound.firstFrameTime(), progress: window.progress,
    hidden: document.querySelector(".loading").hidden }));
  await page.close();
  return result;
}

test("a progress bar shows from the first bytes over a slow line, and the title replaces it", async () => {
  const load = await throttledLoad();
  assert.deepEqual(load.progress[0], ["shown", true], "the bar is in the page's own HTML");
  const percents = load.progress.slice(1).map(([p]) => Number(p));
  assert.ok(percents.some((p) => p > 0 && p < 100), "the bar grew as the bytes came: " + percents.join(" "));
  assert.ok(percents.every((p, k) => k === 0 || p >= percents[k - 1]), "and never went back");
  assert.equal(load.hidden, true, "the title replaced it");
});

// The characters a face maps, read with fontTools.
function charactersOf(file) {
  const code = "import sys, json\nfrom fontTools.ttLib import TTFont\nprint(json.dumps(sorted(TTFont(sys.argv[1]).getBestCmap())))";
  return new Set(JSON.parse(execFileSync("/usr/bin/python3", ["-c", code, file], { encoding: "utf8" })));
}

// The full faces the desktop draws with, found as scripts/web finds them.
const fullFace = (pattern) => execFileSync("fc-match", ["-f", "%{file}", pattern], { encoding: "utf8" });

test("every text the pictures can show and every caption of the page is drawn from the cut fonts as from the full faces", async () => {
  const texts = execFileSync("node", ["--no-warnings", path.join(root, "src/hosts/web/game_texts.mjs"),
    path.join(webFolder, "korrivanround.wasm")], { encoding: "utf8" });
  assert.ok(texts.includes("最終スコア: ") && texts.includes("←  Records  →"), "the module listed its texts");
  const page = await newPage(ctx);
  await page.goto(ctx.server.url + "index.html?hold=1&touch=1");
  await page.evaluate(() => { KorrivanRound.start({ keepScores: false }); });
  await page.waitForFunction(() => KorrivanRound.firstFrameTime() !== null);
  // The windows of the page too: the help, then the Keys dialog.
  await page.keyboard.press("F1");
  let captions = await page.evaluate(() => document.querySelector(".panel").textContent);
  await page.keyboard.press("Escape");
  await page.click(".menu:nth-child(1) > button");
  await (await menuItem(page, "キー設定…")).click();
  captions += await page.evaluate(() => [...document.querySelectorAll(".topbar, .loading, .touch, .panel")]
    .map((e) => e.textContent).join(""));
  await page.close();
  assert.ok(captions.includes("描画設定") && captions.includes("初期値") && captions.includes("十字キー"), "the menus and windows were read");

  const faces = { regular: "M PLUS 1:regular", bold: "M PLUS 1:bold", symbols: "IPAPGothic" };
  const cutFile = { regular: "Mplus1-Regular.otf", bold: "Mplus1-Bold.otf", symbols: "ipagp.ttf" };
  const full = {}, cut = {};
  for (const [name, pattern] of Object.entries(faces)) {
    full[name] = charactersOf(fullFace(pattern));
    cut[name] = charactersOf(path.join(webFolder, cutFile[name]));
    assert.ok(cut[name].size < full[name].size / 10, `${cutFile[name]} is cut: ${cut[name].size} of ${full[name].size}`);
  }
  // The game's face draws what it has, the symbols' face the rest (truetype_glyphs.cpp).
  const drawnBy = (set, main, c) => (set[main].has(c) ? main : set.symbols.has(c) ? "symbols" : null);
  const lost = [];
  for (const c of new Set([...texts.replace(/\n/g, "")].map((ch) => ch.codePointAt(0)))) {
    for (const main of ["regular", "bold"]) {
      const was = drawnBy(full, main, c);
      assert.ok(was, `the desktop's faces have no ${String.fromCodePoint(c)}`);
      if (drawnBy(cut, main, c) !== was) lost.push(`${String.fromCodePoint(c)} (${main})`);
    }
  }
  for (const c of new Set([...captions.replace(/\s/g, "")].map((ch) => ch.codePointAt(0))))
    for (const name of ["regular", "symbols"])
      if (full[name].has(c) !== cut[name].has(c)) lost.push(`${String.fromCodePoint(c)} (${name}, a caption)`);
  assert.deepEqual(lost, [], "characters the cut fonts draw otherwise than the full faces");
});
