// What the page's tests share: build-web/ served and a browser for the tests of one file, a
// page running the game with state dumps, its keys, its menu items, and quitting it.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { serveFolder, launchBrowser } from "./harness.mjs";

export const webFolder = process.env.KORRIVAN_WEB;

// Serves build-web/ (KORRIVAN_WEB) and starts a browser before the file's tests, and ends
// both after them: { server, browser } once they run.
export function usePage() {
  const ctx = {};
  before(async () => {
    assert.ok(webFolder && fs.existsSync(path.join(webFolder, "index.html")), "KORRIVAN_WEB names build-web/");
    ctx.server = await serveFolder(webFolder);
    ctx.browser = await launchBrowser();
  });
  after(async () => {
    if (ctx.browser) await ctx.browser.close();
    if (ctx.server) await ctx.server.close();
  });
  return ctx;
}

// A fresh tab, with itemOf(caption) in it: the menu item of that caption.
export async function newPage(ctx) {
  const page = await ctx.browser.newPage();
  await page.evaluateOnNewDocument(defineItemOf);
  return page;
}

// In the page, from its start on: every sound buffer it makes, in window.sounded.
export function countSounds() {
  window.sounded = [];
  const make = AudioContext.prototype.createBuffer;
  AudioContext.prototype.createBuffer = function (channels, length, rate) {
    const buffer = make.call(this, channels, length, rate);
    window.sounded.push(buffer);
    return buffer;
  };
}

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// A page running the game on its own clock, with a state dump every 10 waits (a script of
// only dumps: the input is the page's). Pads, when asked for, stand in for
// navigator.getGamepads; `prepare` runs in the page before its own scripts.
export async function openGame(ctx, viewport, { withPads = false, prepare = null, keepScores = false } = {}) {
  const page = await newPage(ctx);
  await page.setViewport(viewport);
  if (withPads) {
    await page.evaluateOnNewDocument(() => {
      window.fakePads = [];
      navigator.getGamepads = () => window.fakePads;
    });
  }
  if (prepare) await page.evaluateOnNewDocument(prepare);
  await page.goto(ctx.server.url + "index.html?hold=1");
  let script = "";
  for (let w = 10; w <= 3000; w += 10) script += `${w} state s${String(w).padStart(4, "0")}.json\n`;
  await page.evaluate((text, keep) => {
    KorrivanRound.start({ script: text, keepScores: keep }).then((r) => {
      const dumps = [...r.files.keys()].filter((n) => n.endsWith(".json")).sort();
      window.result = { code: r.code, dumps: dumps.map((n) => JSON.parse(new TextDecoder().decode(r.files.get(n)))) };
    });
  }, script, keepScores);
  await page.waitForFunction(() => KorrivanRound.firstFrameTime() !== null);
  return page;
}

// Quits through the menu's shortcut and answers the game's dumps, oldest first.
export async function quit(page) {
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyQ");
  await page.keyboard.up("Control");
  await page.waitForFunction(() => window.result !== undefined, { timeout: 10000 });
  const result = await page.evaluate(() => window.result);
  assert.equal(result.code, 0);
  return result.dumps;
}

// A key as a keyboard of another layout sends it: `key` is its label, `code` its place.
export async function pressKey(cdp, key, code, vk) {
  for (const type of ["keyDown", "keyUp"]) {
    await cdp.send("Input.dispatchKeyEvent", { type, key, code, windowsVirtualKeyCode: vk });
    await pause(80);
  }
}

// In the page: the menu item with this caption (itemOf(caption)).
function defineItemOf() {
  window.itemOf = (caption) => [...document.querySelectorAll(".item")].find((li) => li.querySelector(".caption").textContent === caption);
}

export const menuItem = (page, caption) => page.evaluateHandle((c) =>
  [...document.querySelectorAll(".item")].find((li) => li.querySelector(".caption").textContent === c), caption);
