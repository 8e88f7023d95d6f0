// The page's volume and language, in headless Chromium: the sounds at the volume chosen (off
// makes none), the menus, the bar and the page's windows in the language chosen, and both
// kept with the settings for the next visit.
// usage: node --test menus.test.mjs   (KORRIVAN_WEB: build-web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import { usePage, countSounds, openGame, pause, quit, pressKey, menuItem } from "./game_page.mjs";

const ctx = usePage();

const choose = async (page, caption) => {
  await page.click(".menu:nth-child(1) > button");
  await (await menuItem(page, caption)).click();
};
const checked = (page) => page.evaluate(() => [...document.querySelectorAll(".item.checked")].map((li) => li.querySelector(".caption").textContent));

test("the volume chosen scales every sound, オフ makes none, and the choice is kept", async () => {
  const peaks = {};
  for (const volume of ["100%", "50%", "オフ"]) {
    const page = await openGame(ctx, { width: 960, height: 700 }, { prepare: countSounds });
    await choose(page, volume);
    const cdp = await page.createCDPSession();
    await pause(400);
    await pressKey(cdp, "ArrowDown", "ArrowDown", 40);  // the title's cursor: the "Cursor" tone
    await pause(600);
    peaks[volume] = await page.evaluate(() => window.sounded.map((b) => Math.max(...b.getChannelData(0).map(Math.abs))));
    await quit(page);
    await page.close();
  }
  assert.equal(peaks["100%"].length, 1);
  assert.ok(Math.abs(peaks["50%"][0] - peaks["100%"][0] / 2) < 1e-6, `${peaks["50%"]} against ${peaks["100%"]}`);
  assert.deepEqual(peaks["オフ"], []);
  const next = await openGame(ctx, { width: 960, height: 700 });
  assert.ok((await checked(next)).includes("オフ"), "kept for the next visit");
  assert.match(await next.evaluate(() => localStorage.getItem("korrivanround/settings")), /^volume = off$/m);
  await next.evaluate(() => localStorage.removeItem("korrivanround/settings"));
  await next.close();
});

test("English: the menus, the bar and the page's windows speak it, the switches stay, and it is kept", async () => {
  const page = await openGame(ctx, { width: 960, height: 700 });
  await page.click(".menu:nth-child(2) > button");
  await (await menuItem(page, "衝撃円")).click();
  await pause(300);
  await choose(page, "English");
  const bar = await page.evaluate(() => ({
    menus: [...document.querySelectorAll(".menu > button")].map((b) => b.textContent),
    hint: document.querySelector(".hint").textContent, full: document.querySelector(".fullscreen").textContent,
  }));
  assert.deepEqual(bar, { menus: ["Game", "Drawing"], hint: "Sound begins after the first key or tap", full: "Fullscreen" });
  assert.deepEqual(await checked(page), ["100%", "English", "Afterimages", "Wall impacts"]);
  await choose(page, "Keys…");
  assert.match(await page.evaluate(() => document.querySelector(".panel.keys").textContent), /Player 1 left/);
  const cdp = await page.createCDPSession();
  await pressKey(cdp, "Escape", "Escape", 27);
  await quit(page);
  assert.match(await page.evaluate(() => document.querySelector(".notice").textContent), /^The game has ended\./);
  await page.close();
  const next = await openGame(ctx, { width: 960, height: 700 });
  assert.equal(await next.evaluate(() => document.querySelector(".menu > button").textContent), "Game", "kept for the next visit");
  await next.evaluate(() => localStorage.removeItem("korrivanround/settings"));
  await next.close();
});
