// The page's smaller helps, in headless Chromium: the hint that sound waits for a key or a
// tap, the fullscreen button, game pads told as they come and go (one the browser does not
// know read in the desktop's order), the records exported and imported as the desktop's
// hiscr.hsc, and a script's errors naming its URL.
// usage: node --test extras.test.mjs   (KORRIVAN_WEB: build-web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { usePage, newPage, openGame, pause, quit, menuItem } from "./game_page.mjs";
import { mashedGame } from "./scripts.mjs";

const ctx = usePage();

// Every notice shown from the page's start on.
const WatchNotices = () => {
  window.shown = [];
  document.addEventListener("DOMContentLoaded", () => {
    const box = document.querySelector(".notices");
    new MutationObserver((changes) => {
      for (const c of changes) for (const line of c.addedNodes) window.shown.push(line.textContent);
    }).observe(box, { childList: true });
  });
};
const shown = (page) => page.evaluate(() => window.shown);

test("a hint says sound begins after the first key or tap, until one comes", async () => {
  for (const first of ["key", "tap"]) {
    const page = await openGame(ctx, { width: 960, height: 700 });
    const hint = () => page.evaluate(() => { const h = document.querySelector(".hint"); return h.hidden ? null : h.textContent; });
    assert.equal(await hint(), "音は最初のキーかタップのあとに鳴ります");
    if (first === "key") await page.keyboard.press("Shift");
    else await page.mouse.click(5, 300);
    assert.equal(await hint(), null, first);
    await page.close();
  }
});

test("the fullscreen button switches the page to fullscreen and back", async () => {
  const page = await openGame(ctx, { width: 960, height: 700 });
  await page.click(".fullscreen");
  await page.waitForFunction(() => document.fullscreenElement === document.querySelector(".korrivanround"), { timeout: 5000 });
  await page.click(".fullscreen");
  await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
  await page.close();
});

// A pad as navigator.getGamepads gives it: `mapping` "standard" or "" (one the browser does
// not know), the buttons pressed by index, the axes as given.
const fakePad = (index, id, mapping, pressed = [], axes = [0, 0, 0, 0, 0, 0, 0, 0]) => ({ index, id, mapping, connected: true, axes,
  buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: pressed.includes(i), value: pressed.includes(i) ? 1 : 0 })) });

test("pads are told as they come and go; one the browser does not know is said so and read in the desktop's order", async () => {
  const page = await openGame(ctx, { width: 960, height: 700 }, { withPads: true, prepare: WatchNotices });
  const setPads = (pads) => page.evaluate((p) => { window.fakePads = p; }, pads);
  await setPads([fakePad(0, "Known pad", "standard")]);
  await pause(300);
  await setPads([fakePad(0, "Known pad", "standard"), fakePad(1, "Odd pad", "")]);
  await pause(300);
  // The odd pad's hat (its last two axes) down and up again, then its button 0 (the south
  // one, Space on the menus) twice: "5 Stages", then its first level; a match starts.
  for (const axes of [[0, 0, 0, 0, 0, 0, 0, 1], [0, 0, 0, 0, 0, 0, 0, 0], [0, 0, 0, 0, 0, 0, 0, -1], [0, 0, 0, 0, 0, 0, 0, 0]]) {
    await setPads([fakePad(0, "Known pad", "standard"), fakePad(1, "Odd pad", "", [], axes)]);
    await pause(300);
  }
  for (let i = 0; i < 2; ++i) {
    await setPads([fakePad(0, "Known pad", "standard"), fakePad(1, "Odd pad", "", [0])]);
    await pause(150);
    await setPads([fakePad(0, "Known pad", "standard"), fakePad(1, "Odd pad", "")]);
    await pause(600);
  }
  await setPads([fakePad(1, "Odd pad", "")]);
  await pause(2500);
  const dumps = await quit(page);
  const modes = dumps.filter((d) => d.Screen === "Title").map((d) => d.GameMode);
  assert.ok(new Set(modes).size > 1, "the hat moved the title's cursor");
  assert.ok(dumps.some((d) => d.Screen === "Match"), "the odd pad's button 0 started a match: " + [...new Set(dumps.map((d) => d.Screen))].join(", "));
  const notices = await shown(page);
  assert.deepEqual(notices.slice(0, 3), ["パッド 1 がつながりました: Known pad",
    "パッド 2 がつながりました: Odd pad (標準の配置ではありません。デスクトップ版と同じ順にボタンを読みます)", "パッド 1 が外れました"]);
  await page.close();
});

const LoadOnly = "5 state table.json\n6 close\n";
const Recorded = mashedGame({ seed: 23, opening: ["down", "space"], waits: 16000 });

// The records the next game starts with, as its first dump shows them.
const nextTable = (page) => page.evaluate(async (script) => {
  const r = await KorrivanRound.start({ script, headless: true });
  const d = JSON.parse(new TextDecoder().decode(r.files.get("table.json")));
  return JSON.stringify([d.HighScoreStages, d.HighScorePoints]);
}, LoadOnly);

test("the records are exported as the desktop's hiscr.hsc and imported from one, checked as the game reads it", async () => {
  const page = await newPage(ctx);
  await page.evaluateOnNewDocument(WatchNotices);
  await page.goto(ctx.server.url + "index.html?hold=1");
  await page.evaluate(() => localStorage.clear());
  const fresh = await nextTable(page);
  await page.evaluate((script) => KorrivanRound.start({ script, headless: true }), Recorded);
  const played = await nextTable(page);
  assert.notEqual(played, fresh, "the game ranked a record");
  // Exported: the stored file's very bytes under the desktop's name.
  await page.evaluate(() => {
    HTMLAnchorElement.prototype.click = function () { window.downloaded = [this.download, this.href]; };
  });
  await page.click(".menu:nth-child(1) > button");
  await (await menuItem(page, "記録を書き出す (hiscr.hsc)")).click();
  const [name, bytes] = await page.evaluate(async () => [window.downloaded[0],
    String.fromCharCode(...new Uint8Array(await (await fetch(window.downloaded[1])).arrayBuffer()))]);
  assert.equal(name, "hiscr.hsc");
  assert.equal(bytes, await page.evaluate(() => localStorage.getItem("korrivanround/hiscr.hsc")));
  assert.match(bytes, /^("[#-|]{18}"\r\n){12}$/);

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "korrivan-import-"));
  try {
    const choose = async (file) => {
      await page.click(".menu:nth-child(1) > button");
      const [chooser] = await Promise.all([page.waitForFileChooser(), (await menuItem(page, "記録を読み込む…")).click()]);
      await chooser.accept([file]);
      await pause(1000);
    };
    // Into a fresh storage, the exported file brings its records back.
    fs.writeFileSync(path.join(dir, "hiscr.hsc"), Buffer.from(bytes, "latin1"));
    await page.evaluate(() => localStorage.clear());
    assert.equal(await nextTable(page), fresh);
    await choose(path.join(dir, "hiscr.hsc"));
    assert.equal(await nextTable(page), played);
    // A file far too large for a score file is refused, and the records stay.
    fs.writeFileSync(path.join(dir, "huge.hsc"), Buffer.alloc(100000, 0x41));
    await choose(path.join(dir, "huge.hsc"));
    assert.equal(await nextTable(page), played);
    const notices = await shown(page);
    assert.deepEqual(notices.slice(-2), ["記録を読み込みました: hiscr.hsc", "huge.hsc は読み込めません: larger than 65536 bytes"]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test("a script's errors name the URL it came from", async () => {
  const page = await newPage(ctx);
  await page.setRequestInterception(true);
  page.on("request", (r) => (r.url().endsWith("/games/broken.txt")
    ? r.respond({ status: 200, contentType: "text/plain", body: "10 down space\nbogus\n" }) : r.continue()));
  await page.goto(ctx.server.url + "index.html?script=games/broken.txt");
  await page.waitForFunction(() => !document.querySelector(".notice").hidden, { timeout: 10000 });
  const text = await page.evaluate(() => document.querySelector(".notice").textContent);
  assert.ok(text.includes(ctx.server.url + "games/broken.txt, line 2"), text);
  await page.close();
});
