// The page on phones and tablets, in headless Chromium with touch emulation: on-screen
// buttons around the picture (never over it, nor over each other) that press the game's
// keys, and the picture at the largest crisp scale: a whole number of device pixels per game
// pixel where one fits, else the largest fit in whole device pixels.
// usage: node --test touch.test.mjs   (KORRIVAN_WEB: build-web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import { usePage, openGame, pause, quit } from "./game_page.mjs";

const ctx = usePage();

const Devices = [
  { name: "a phone standing", width: 390, height: 844, deviceScaleFactor: 3, standing: true },
  { name: "a phone lying", width: 844, height: 390, deviceScaleFactor: 3, standing: false },
  { name: "a tablet", width: 1024, height: 768, deviceScaleFactor: 2, standing: false },
];
const touchOf = (d) => ({ width: d.width, height: d.height, deviceScaleFactor: d.deviceScaleFactor, isMobile: true, hasTouch: true });

// The picture's box, the room it had and every button's box, in CSS pixels of the viewport.
const layout = (page) => page.evaluate(() => {
  const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
  return {
    canvas: box(document.querySelector("canvas")),
    room: box(document.querySelector(".screen")),
    buttons: [...document.querySelectorAll(".touch .key")].map((b) => ({ key: b.dataset.key, ...box(b) })),
    ratio: window.devicePixelRatio,
  };
});

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
// Chromium places boxes in 64ths of a CSS pixel and paints them snapped to device pixels.
const whole = (x) => Math.abs(x - Math.round(x)) < 0.05;

// The largest crisp picture for a room of w by h CSS pixels: [device pixels wide, high].
function crispFit(w, h, ratio) {
  const fits = Math.min(w * ratio / 300, h * ratio / 200);
  return fits >= 1 ? [300 * Math.floor(fits), 200 * Math.floor(fits)] : [Math.floor(300 * fits), Math.floor(200 * fits)];
}

function checkCrisp(l, label) {
  const { canvas: c, room, ratio } = l;
  const device = [(c.right - c.left) * ratio, (c.bottom - c.top) * ratio];
  assert.deepEqual(device.map(Math.round), crispFit(room.right - room.left, room.bottom - room.top, ratio), `${label}: the largest crisp fit`);
  for (const edge of [c.left, c.top, c.right, c.bottom]) assert.ok(whole(edge * ratio), `${label}: an edge at ${edge} off the device pixels`);
  assert.ok(c.left >= room.left - 1e-6 && c.right <= room.right + 1e-6 && c.top >= room.top - 1e-6 && c.bottom <= room.bottom + 1e-6,
    `${label}: inside its room`);
}

// A finger on the button for `ms`.
async function tap(page, cdp, key, ms = 100) {
  const b = (await layout(page)).buttons.find((x) => x.key === key);
  const point = { x: (b.left + b.right) / 2, y: (b.top + b.bottom) / 2 };
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
  await pause(ms);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await pause(80);
}

for (const device of Devices) {
  test(`${device.name} (${device.width}×${device.height}): buttons around a crisp picture, never over it, that play the game`, async () => {
    const page = await openGame(ctx, touchOf(device));
    const l = await layout(page);
    assert.equal(l.buttons.length, 11, "player 1's three and the menus' eight");
    for (const [i, b] of l.buttons.entries()) {
      assert.ok(b.left >= 0 && b.top >= 0 && b.right <= device.width && b.bottom <= device.height, `${b.key} on the screen`);
      assert.ok(b.right - b.left >= 40 && b.bottom - b.top >= 40, `${b.key} big enough for a finger`);
      assert.ok(!overlap(b, l.canvas), `${b.key} over the picture`);
      for (const o of l.buttons.slice(i + 1)) assert.ok(!overlap(b, o), `${b.key} over ${o.key}`);
    }
    const below = l.buttons.every((b) => b.top >= l.canvas.bottom);
    assert.equal(below, device.standing, device.standing ? "below the picture" : "beside the picture");
    checkCrisp(l, device.name);

    // Down and back up on the title, Space for "5 Stages" and for its first level: a match,
    // where player 1's left button runs the fighter left.
    const cdp = await page.createCDPSession();
    await pause(500);
    for (const key of ["down", "up", "space", "space"]) {
      await tap(page, cdp, key);
      await pause(500);
    }
    await pause(4500);  // "Ready..." and "GO!"
    await tap(page, cdp, "p1-left", 1200);
    await pause(300);
    const dumps = await quit(page);
    const modes = dumps.filter((d) => d.Screen === "Title").map((d) => d.GameMode);
    assert.ok(new Set(modes).size > 1, "the arrows moved the title's cursor: " + [...new Set(modes)].join(" "));
    const match = dumps.filter((d) => d.Screen === "Match" && d.StartCountdown === 0);
    assert.ok(match.length > 5, "a match was played: " + [...new Set(dumps.map((d) => d.Screen))].join(", "));
    const xs = match.map((d) => d.Players[0].VX);
    assert.ok(xs.some((vx) => vx < 0), "player 1 ran left: " + xs.join(" "));
    await page.close();
  });
}

test("without touch the picture takes the largest crisp fit at any device-pixel ratio", async () => {
  for (const [width, height, deviceScaleFactor] of [[960, 700, 1], [960, 700, 1.25], [960, 700, 1.5], [1300, 900, 1], [320, 180, 1], [250, 200, 2]]) {
    const page = await openGame(ctx, { width, height, deviceScaleFactor });
    const l = await layout(page);
    assert.equal(l.buttons.length, 0, "no buttons without a touch screen");
    checkCrisp(l, `${width}×${height} at ${deviceScaleFactor}`);
    await page.close();
  }
});
