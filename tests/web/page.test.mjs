// The page as a player meets it, in headless Chromium: the canvas at the largest whole-number
// scale, the menu bar with the desktop's captions, check marks and shortcuts, keys (letters by
// their label) that reach the game without scrolling the page, game pads through the Gamepad
// interface, and quitting. The game's course is read from its state dumps.
// usage: node --test page.test.mjs   (KORRIVAN_WEB: build-web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import { usePage, newPage, countSounds, openGame as open, pause, quit, pressKey, menuItem } from "./game_page.mjs";

const ctx = usePage();
const openGame = (viewport, withPads = false) => open(ctx, viewport, { withPads });

// (Rooms smaller than the picture, and other device-pixel ratios: touch.test.mjs.)
test("the canvas takes the largest whole-number scale that fits below the menu bar, letterboxed", async () => {
  for (const [width, height, scale] of [[960, 700, 3], [1300, 900, 4], [500, 300, 1]]) {
    const page = await openGame({ width, height });
    const box = await page.evaluate(() => {
      const c = document.querySelector("canvas").getBoundingClientRect();
      const s = document.querySelector(".stage").getBoundingClientRect();
      return { w: c.width, h: c.height, left: c.left - s.left, right: s.right - c.right,
        rendering: getComputedStyle(document.querySelector("canvas")).imageRendering };
    });
    assert.deepEqual([box.w, box.h], [300 * scale, 200 * scale], `${width} by ${height}`);
    if (scale > 1) assert.ok(Math.abs(box.left - box.right) <= 1, "centred");
    assert.equal(box.rendering, "pixelated");
    await page.close();
  }
});

test("the menu bar has the desktop's captions, shortcuts and check marks; its clicks reach the game; quitting says so", async () => {
  const page = await openGame({ width: 960, height: 700 });
  const menus = await page.evaluate(() => [...document.querySelectorAll(".menu")].map((m) => ({
    caption: m.querySelector("button").textContent,
    items: [...m.querySelectorAll(".item")].map((li) => [li.querySelector(".caption").textContent,
      li.querySelector(".shortcut").textContent, li.classList.contains("checked"), li.classList.contains("disabled")]),
  })));
  assert.deepEqual(menus, [
    { caption: "ゲーム", items: [["タイトルへ戻る", "F7", false, true], ["オフ", "", false, false], ["25%", "", false, false],
      ["50%", "", false, false], ["75%", "", false, false], ["100%", "", true, false], ["日本語", "", true, false],
      ["English", "", false, false], ["キー設定…", "", false, false], ["ヘルプ", "F1", false, false], ["記録を書き出す (hiscr.hsc)", "", false, false], ["記録を読み込む…", "", false, false],
      ["リプレイを開く…", "", false, false], ["終了", "Ctrl+Q", false, false]] },
    { caption: "描画設定", items: [["残像", "", true, false], ["衝撃円", "", true, false], ["壁への衝撃", "", true, false]] },
  ]);
  await pause(300);
  await page.click(".menu:nth-child(2) > button");
  await (await menuItem(page, "衝撃円")).click();
  await page.waitForFunction(() => !itemOf("衝撃円").classList.contains("checked"));
  await pause(300);
  const dumps = await quit(page);
  assert.equal(dumps[0].DrawSettings, 7);
  assert.equal(dumps[dumps.length - 1].DrawSettings, 5, "the impact circles switched off");
  assert.ok(dumps.length < 100, "Ctrl+Q ended the game at once");
  const notice = await page.evaluate(() => [document.querySelector(".notice").hidden, document.querySelector(".notice").textContent]);
  assert.deepEqual(notice, [false, "ゲームを終了しました。 もう一度遊ぶ (Enter)"]);
  await page.close();
});

test("keys reach the game as on the desktop, letters by their label, and scroll nothing", async () => {
  const page = await openGame({ width: 960, height: 700 });
  const cdp = await page.createCDPSession();
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener("keydown", (e) => window.prevented.push([e.code, e.defaultPrevented]));
  });
  await pause(600);
  // Down twice to "Single Game", Space: the setup screen.
  await pressKey(cdp, "ArrowDown", "ArrowDown", 40);
  await pause(500);
  await pressKey(cdp, "ArrowDown", "ArrowDown", 40);
  await pause(500);
  await pressKey(cdp, " ", "Space", 32);
  await pause(2500);
  // On a French keyboard Z is where a US one has W: the key labelled Z steps the stage back,
  // the key in Z's place (labelled W there) is no key of the game.
  await pressKey(cdp, "w", "KeyZ", 87);
  await pause(300);
  await pressKey(cdp, "z", "KeyW", 90);
  await pause(300);
  const dumps = await quit(page);
  const setup = dumps.filter((d) => d.Screen === "SingleGameSetup");
  assert.ok(setup.length > 0, "the setup screen was reached: " + [...new Set(dumps.map((d) => d.Screen))].join(", "));
  // One step back through the nine layouts, not two.
  const first = setup[0].StageLayout;
  assert.equal(setup[setup.length - 1].StageLayout, (first + 8) % 9, `from layout ${first}`);
  // The game's keys are the game's; the others, and the browser's own shortcuts, are the page's.
  const prevented = await page.evaluate(() => window.prevented);
  assert.deepEqual(prevented.slice(0, 5), [["ArrowDown", true], ["ArrowDown", true], ["Space", true], ["KeyZ", false],
    ["KeyW", true]]);
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await page.close();
});

test("a game pad plays through the Gamepad interface with the desktop's mapping", async () => {
  const page = await openGame({ width: 960, height: 700 }, true);
  const setPad = (buttons) => page.evaluate((pressed) => {
    window.fakePads = [{ index: 0, connected: true, mapping: "standard", axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: pressed.includes(i), value: pressed.includes(i) ? 1 : 0 })) }];
  }, buttons);
  await pause(400);
  // South (Space on the menus) twice: "5 Stages", then its first level; a match starts.
  for (let i = 0; i < 2; ++i) {
    await setPad([0]);
    await pause(150);
    await setPad([]);
    await pause(600);
  }
  await pause(2500);
  const dumps = await quit(page);
  assert.ok(dumps.some((d) => d.Screen === "Match"), "the pad started a match: " + [...new Set(dumps.map((d) => d.Screen))].join(", "));
  await page.close();
});

test("F10 and the arrows work the menus, and an open menu holds the game", async () => {
  const page = await openGame({ width: 960, height: 700 });
  const shown = Date.now();
  const cdp = await page.createCDPSession();
  await pause(400);
  const began = Date.now();
  await pressKey(cdp, "F10", "F10", 121);
  await pressKey(cdp, "ArrowRight", "ArrowRight", 39);
  await pressKey(cdp, "ArrowDown", "ArrowDown", 40);
  await pause(1500);
  await pressKey(cdp, "Enter", "Enter", 13);  // "残像": the menu closes
  const heldFor = Date.now() - began;
  await pause(300);
  const dumps = await quit(page);
  const ran = Date.now() - shown;
  assert.equal(dumps[dumps.length - 1].DrawSettings, 6, "the afterimage switched off");
  // The game stood while the menu was open: at least half the held time passed without waits.
  const waits = dumps[dumps.length - 1].Frame;
  assert.ok(waits * 17 < ran - heldFor / 2, `${waits} waits in ${ran} ms, ${heldFor} ms of it held`);
  assert.ok(dumps.every((d) => d.Screen === "Title"));
  await page.close();
});

test("a match pauses when the page loses the focus", async () => {
  const page = await openGame({ width: 960, height: 700 });
  const cdp = await page.createCDPSession();
  await pause(600);
  for (const [key, code, vk] of [[" ", "Space", 32], [" ", "Space", 32]]) {
    await pressKey(cdp, key, code, vk);
    await pause(800);
  }
  await pause(5000);  // the match opens with "Ready..." and "GO!"
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  await pause(500);
  const dumps = await quit(page);
  const screens = dumps.map((d) => d.Screen);
  assert.ok(screens.includes("Match"), "a match was played: " + [...new Set(screens)].join(", "));
  assert.equal(screens[screens.length - 1], "Paused");
  await page.close();
});

test("the drawing switches are remembered between visits, as the desktop's settings keep them", async () => {
  const page = await newPage(ctx);
  await page.goto(ctx.server.url + "index.html?hold=1");
  await page.evaluate(() => localStorage.setItem("korrivanround/settings", "wall = off\n"));
  await page.evaluate(() => { KorrivanRound.start({ keepScores: false }); });
  await page.waitForFunction(() => KorrivanRound.firstFrameTime() !== null);
  // The remembered switch reaches the game as a click, and the menu shows the game's state.
  await page.waitForFunction(() => !itemOf("壁への衝撃").classList.contains("checked"), { timeout: 10000 });
  await page.click(".menu:nth-child(2) > button");
  await (await menuItem(page, "残像")).click();
  await page.waitForFunction(() => localStorage.getItem("korrivanround/settings") === "shadow = off\ncircle = on\nwall = off\nvolume = 100\nlanguage = ja\n",
    { timeout: 10000 });
  await page.evaluate(() => localStorage.removeItem("korrivanround/settings"));
  await page.close();
});

test("the game's sounds play through Web Audio once a key has woken them, as the desktop makes them", async () => {
  const page = await newPage(ctx);
  await page.evaluateOnNewDocument(countSounds);
  await page.goto(ctx.server.url + "index.html?hold=1");
  await page.evaluate(() => { KorrivanRound.start({ keepScores: false }); });
  await page.waitForFunction(() => KorrivanRound.firstFrameTime() !== null);
  await pause(600);
  const cdp = await page.createCDPSession();
  await pressKey(cdp, "ArrowDown", "ArrowDown", 40);  // the title's cursor: the short "Cursor" tone
  await page.waitForFunction(() => window.sounded.length > 0, { timeout: 10000 });
  const [seconds, peak] = await page.evaluate(() => {
    const b = window.sounded[0];
    return [b.length / b.sampleRate, Math.max(...b.getChannelData(0).map(Math.abs))];
  });
  assert.ok(Math.abs(seconds - 0.03) < 0.001, `a ${seconds} s sound`);
  // A square wave at volume 0.2 under the master volume, faded in and out.
  assert.ok(peak > 0.01 && peak <= 0.2 * 0.22 + 1e-6, `peak ${peak}`);
  await page.close();
});

// A recording dropped on the page opens in the theatre, its strip under the picture; End and
// Home move the seek bar, and Ctrl+Q leaves the theatre for a fresh game.
test("a recording dropped on the page plays in the theatre with the desktop's keys", async () => {
  const page = await openGame({ width: 960, height: 760 });
  let recording = "seed 5\n30 down space\n31 up space\n";
  for (let w = 100; w < 1200; w += 40) recording += `${w} down c\n${w + 20} up c\n`;
  recording += "1200 close\n";
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], "game.replay"));
    window.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, recording);
  await page.waitForFunction(() => document.querySelector("canvas").height === 224, { timeout: 10000 });
  // The seek bar's track, in the strip's rows 4 to 7: the played part is blue (230, 120, 40 as
  // red, green, blue), the rest grey.
  const trackAt = (x) => page.evaluate((px) => [...document.querySelector("canvas").getContext("2d")
    .getImageData(px, 205, 1, 1).data].slice(0, 3), x);
  await page.keyboard.press("Space");  // paused
  await page.keyboard.press("End");
  await page.waitForFunction(() => {
    const d = document.querySelector("canvas").getContext("2d").getImageData(280, 205, 1, 1).data;
    return d[0] === 230 && d[1] === 120 && d[2] === 40;
  }, { timeout: 10000 });
  await page.keyboard.press("Home");
  await page.waitForFunction(() => {
    const d = document.querySelector("canvas").getContext("2d").getImageData(280, 205, 1, 1).data;
    return d[0] === 90 && d[1] === 90 && d[2] === 90;
  }, { timeout: 10000 });
  assert.deepEqual(await trackAt(280), [90, 90, 90]);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyQ");
  await page.keyboard.up("Control");
  await page.waitForFunction(() => document.querySelector("canvas").height === 200, { timeout: 10000 });
  await page.close();
});
