// The page when the browser's storage will not keep its files, in headless Chromium: one
// notice in the menu bar's row, however often it refuses, while the game goes on with its
// table for as long as the page is open; a switch clicked during a pause is shown and kept
// at once; and 終了 offers a fresh game.
// usage: node --test storage.test.mjs   (KORRIVAN_WEB: build-web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import { usePage, newPage, openGame, pause, quit, pressKey, menuItem } from "./game_page.mjs";
import { mashedGame } from "./scripts.mjs";

const ctx = usePage();

// Storage as a browser has it switched off (every touch of it throws) or full (writes throw).
const Refusals = {
  off: () => {
    Object.defineProperty(window, "localStorage", { get() { throw new DOMException("storage is off", "SecurityError"); } });
  },
  full: () => {
    Storage.prototype.setItem = function () { throw new DOMException("storage is full", "QuotaExceededError"); };
  },
};

// Every notice shown, and every warning logged, from the page's start on.
const Watch = () => {
  window.shown = [];
  window.warnings = 0;
  const warn = console.warn;
  console.warn = (...a) => { window.warnings++; warn(...a); };
  document.addEventListener("DOMContentLoaded", () => {
    const box = document.querySelector(".notices");
    new MutationObserver((changes) => {
      for (const c of changes) for (const line of c.addedNodes) window.shown.push(line.textContent);
    }).observe(box, { childList: true });
  });
};

const LoadOnly = "5 state table.json\n6 close\n";
// A game that ranks a new record (its table differs from a fresh one's).
const Recorded = mashedGame({ seed: 23, opening: ["down", "space"], waits: 16000 });

async function runGame(page, script) {
  return page.evaluate(async (text) => {
    const r = await KorrivanRound.start({ script: text, headless: true });
    const dumps = [...r.files.keys()].filter((n) => n.endsWith(".json")).sort();
    const last = JSON.parse(new TextDecoder().decode(r.files.get(dumps[dumps.length - 1])));
    return { code: r.code, table: JSON.stringify([last.HighScoreStages, last.HighScorePoints]) };
  }, script);
}

for (const [kind, refuse] of Object.entries(Refusals)) {
  test(`storage that is ${kind}: one notice, and the records kept while the page is open`, async () => {
    const page = await newPage(ctx);
    await page.evaluateOnNewDocument(Watch);
    await page.evaluateOnNewDocument(refuse);
    await page.goto(ctx.server.url + "index.html?hold=1");
    const fresh = await runGame(page, LoadOnly);
    const played = await runGame(page, Recorded);
    assert.equal(played.code, 0);
    assert.notEqual(played.table, fresh.table, "the game ranked a record");
    // The next game of the same visit starts with it.
    assert.equal((await runGame(page, LoadOnly)).table, played.table);
    // The switches cannot be kept either: still the one notice and the one warning.
    await page.click(".menu:nth-child(2) > button");
    await (await menuItem(page, "残像")).click();
    await page.click(".menu:nth-child(2) > button");
    await (await menuItem(page, "残像")).click();
    await pause(300);
    const { shown, warnings } = await page.evaluate(() => ({ shown: window.shown, warnings: window.warnings }));
    assert.equal(new Set(shown).size, 1, "one notice: " + JSON.stringify([...new Set(shown)]));
    assert.match(shown[0], /保存領域が使えません/);
    assert.equal(warnings, 1);
    const box = await page.evaluate(() => {
      const n = document.querySelector(".notices").getBoundingClientRect(), c = document.querySelector("canvas").getBoundingClientRect();
      return { noticeBottom: n.bottom, canvasTop: c.top };
    });
    assert.ok(box.noticeBottom <= box.canvasTop, "the notice is not over the picture");
    await page.close();
  });
}

test("a damaged entry of the records gives one notice, and the game plays on", async () => {
  const page = await newPage(ctx);
  await page.evaluateOnNewDocument(Watch);
  await page.goto(ctx.server.url + "index.html?hold=1");
  await page.evaluate(() => localStorage.setItem("korrivanround/hiscr.hsc", "記録".repeat(100)));
  for (let i = 0; i < 2; ++i) assert.equal((await runGame(page, LoadOnly)).code, 0);
  const shown = await page.evaluate(() => window.shown);
  assert.deepEqual(shown, ["このブラウザに保存された hiscr.hsc は壊れています。読める分だけ使います"]);
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test("a switch clicked during a pause is shown and kept at once", async () => {
  const page = await openGame(ctx, { width: 960, height: 700 }, { keepScores: false });
  await page.evaluate(() => localStorage.removeItem("korrivanround/settings"));
  const cdp = await page.createCDPSession();
  await pause(600);
  for (let i = 0; i < 2; ++i) {
    await pressKey(cdp, " ", "Space", 32);
    await pause(800);
  }
  await pause(5000);  // "Ready..." and "GO!"
  await pressKey(cdp, "Escape", "Escape", 27);
  await pause(500);
  await page.click(".menu:nth-child(2) > button");
  await (await menuItem(page, "壁への衝撃")).click();
  const now = await page.evaluate(() => [itemOf("壁への衝撃").classList.contains("checked"),
    localStorage.getItem("korrivanround/settings")]);
  assert.deepEqual(now, [false, "shadow = on\ncircle = on\nwall = off\nvolume = 100\nlanguage = ja\n"]);
  await pause(500);  // a state dump after the click
  const dumps = await quit(page);
  assert.equal(dumps[dumps.length - 1].Screen, "Paused", "the match stayed paused throughout");
  assert.equal(dumps[dumps.length - 1].DrawSettings, 3, "and the game has the switch off");
  await page.evaluate(() => localStorage.removeItem("korrivanround/settings"));
  await page.close();
});

test("終了 says the game has ended and Enter or the button starts a fresh one", async () => {
  for (const how of ["button", "Enter"]) {
    const page = await openGame(ctx, { width: 960, height: 700 });
    await quit(page);
    await page.evaluate(() => { window.presents = KorrivanRound.recordPresents(); });
    if (how === "button") await page.click(".notice .again");
    else await page.keyboard.press("Enter");
    await page.waitForFunction(() => KorrivanRound.presentTimes().length > 5, { timeout: 10000 });
    assert.equal(await page.evaluate(() => document.querySelector(".notice").hidden), true, how);
    await page.close();
  }
});
