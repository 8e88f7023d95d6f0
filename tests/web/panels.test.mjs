// The page's Keys dialog and help, in headless Chromium: a game key bound anew (swapping with
// the game key that had that key) is what the game gets, and is kept with the settings for
// the next visit; F1 opens the help instead of the browser's, any key closes it, and the game
// stands while either is open.
// usage: node --test panels.test.mjs   (KORRIVAN_WEB: build-web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import { usePage, openGame, pause, quit, pressKey, menuItem } from "./game_page.mjs";

const ctx = usePage();

const rowOf = (page, name) => page.evaluate((n) => document.querySelector(`.panel.keys tr[data-key="${n}"] .bound`).textContent, name);
const settings = (page) => page.evaluate(() => localStorage.getItem("korrivanround/settings") || "");

async function openKeys(page) {
  await page.click(".menu:nth-child(1) > button");
  await (await menuItem(page, "キー設定…")).click();
  await page.waitForSelector(".panel.keys");
}

test("キー設定… binds a game key anew, swaps with the one that had the key, and keeps it for the next visit", async () => {
  const page = await openGame(ctx, { width: 960, height: 700 });
  await page.evaluate(() => localStorage.removeItem("korrivanround/settings"));
  const cdp = await page.createCDPSession();
  await pause(400);
  await openKeys(page);
  assert.equal(await rowOf(page, "p1.left"), "Z");
  assert.equal(await rowOf(page, "menu.down"), "↓");
  // Menus down on S; then S for player 1's left, which menus down had: the two swap.
  await page.click('.panel.keys tr[data-key="menu.down"] .change');
  assert.equal(await rowOf(page, "menu.down"), "キーを押してください (Esc: そのまま)");
  await pressKey(cdp, "s", "KeyS", 83);
  await page.click('.panel.keys tr[data-key="p1.left"] .change');
  await pressKey(cdp, "s", "KeyS", 83);
  assert.deepEqual([await rowOf(page, "p1.left"), await rowOf(page, "menu.down")], ["S", "Z"]);
  assert.match(await page.evaluate(() => document.querySelector(".panel.keys .said").textContent), /^メニュー 下 は S でした。入れ替えて メニュー 下 は Z になりました$/);
  // Esc while no key is awaited closes the dialog; the bindings are kept at once.
  await pressKey(cdp, "Escape", "Escape", 27);
  assert.equal(await page.evaluate(() => document.querySelector(".panel")), null);
  assert.match(await settings(page), /^key\.p1\.left = KeyS$/m);
  assert.match(await settings(page), /^key\.menu\.down = KeyZ$/m);
  // The game gets Down from Z now, and nothing from the arrow.
  await pause(300);
  await pressKey(cdp, "ArrowDown", "ArrowDown", 40);
  await pause(400);
  await pressKey(cdp, "z", "KeyZ", 90);
  await pause(400);
  const dumps = await quit(page);
  const modes = [...new Set(dumps.map((d) => d.GameMode))];
  assert.equal(modes.length, 2, "one step down the title, by Z alone: " + modes.join(" "));
  await page.close();

  const again = await openGame(ctx, { width: 960, height: 700 });
  await openKeys(again);
  assert.deepEqual([await rowOf(again, "p1.left"), await rowOf(again, "menu.down")], ["S", "Z"], "kept for the next visit");
  await again.click('.panel.keys tr[data-key="p1.left"] .default');
  assert.equal(await rowOf(again, "p1.left"), "Z");
  assert.doesNotMatch(await settings(again), /key\.p1\.left/);
  await again.evaluate(() => localStorage.removeItem("korrivanround/settings"));
  await again.close();
});

test("F1 opens the help instead of the browser's, showing the keys as bound; any key closes it; the game stands meanwhile", async () => {
  const page = await openGame(ctx, { width: 960, height: 700 });
  const opened = Date.now();
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener("keydown", (e) => window.prevented.push([e.code, e.defaultPrevented]));
  });
  const cdp = await page.createCDPSession();
  await pause(400);
  const began = Date.now();
  await pressKey(cdp, "F1", "F1", 112);
  const help = await page.evaluate(() => document.querySelector(".panel.help") && document.querySelector(".panel.help").textContent);
  assert.ok(help && help.includes("ヘルプ") && help.includes("プレイヤー1 左") && help.includes("F1 ヘルプ"), String(help));
  await pause(1500);
  // Down closes the help and does not reach the game.
  await pressKey(cdp, "ArrowDown", "ArrowDown", 40);
  const heldFor = Date.now() - began;
  assert.equal(await page.evaluate(() => document.querySelector(".panel")), null);
  assert.deepEqual((await page.evaluate(() => window.prevented)).slice(0, 2), [["F1", true], ["ArrowDown", true]]);
  await pause(300);
  const dumps = await quit(page);
  const ran = Date.now() - opened;
  assert.equal(new Set(dumps.map((d) => d.GameMode)).size, 1, "the key that closed the help was the help's");
  // The game stood while the help was open: at least half the held time passed without waits.
  const waits = dumps[dumps.length - 1].Frame;
  assert.ok(waits * 17 < ran - heldFor / 2, `${waits} waits in ${ran} ms, ${heldFor} ms of it held`);
  await page.close();
});
