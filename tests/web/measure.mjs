// Figures of the page in Debian's headless Chromium (scripts/measure-web prints them beside
// the desktop's): time from the page's start to its first title frame (also over a slow
// line), and during a "Man vs Man" match how far each frame interval strays from 17 ms and
// how much of one core it takes.
// Last, a recorded game replayed composing every picture, in the page and by the desktop's
// code (korrivan_compose_replay), side by side: waits per second and their ratio.
// usage: node measure.mjs BUILD_WEB_FOLDER SECONDS LOADS COMPOSE_REPLAY
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { serveFolder, launchBrowser } from "./harness.mjs";
import { mashedGame } from "./scripts.mjs";

const [folder, secondsText = "30", loadsText = "9", composeReplay] = process.argv.slice(2);
// The game replayed: 5 Stages from the title, keys mashed for 30,000 waits; best of three.
const Replayed = mashedGame({ seed: 11, opening: ["space", "space"], waits: 30000, dumps: false });
const ReplayRuns = 3;
const seconds = Number(secondsText), loads = Number(loadsText);
const ticksPerSecond = 100;  // USER_HZ of /proc/PID/stat on Linux

// The way to the match by wait number, as scripts/measure-pacing plays it on the desktop:
// "Single Game", "Man vs Man", 300 s and 21 stocks, then Space; play starts near wait 650.
const ToTheMatch = [
  "1 down down", "29 up down", "30 down space", "31 up space", "74 down enter", "89 up enter",
  "115 down space", "116 up space", "128 down c", "269 up c", "270 down right", "394 up right",
  "404 down space", "405 up space",
].join("\n") + "\n";

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor((a.length - 1) / 2)];
const percentile = (a, p) => [...a].sort((x, y) => x - y)[Math.floor((a.length - 1) * p)];

// utime + stime of a process and everything below it, in seconds.
function cpuSeconds(pid) {
  let ticks = 0;
  const walk = (p) => {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
      for (const t of fs.readdirSync(`/proc/${p}/task`))
        for (const c of fs.readFileSync(`/proc/${p}/task/${t}/children`, "utf8").split(" ").filter(Boolean)) walk(c);
    } catch (e) { /* gone meanwhile */ }
  };
  walk(pid);
  return ticks / ticksPerSecond;
}

const server = await serveFolder(folder);
const browser = await launchBrowser();
try {
  const startups = [];
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    await page.goto(server.url + "index.html?hold=1");
    await page.evaluate(() => localStorage.clear());
    await page.goto(server.url + "index.html");
    await page.waitForFunction(() => KorrivanRound.firstFrameTime() !== null, { timeout: 20000 });
    startups.push(await page.evaluate(() => KorrivanRound.firstFrameTime()));
    await page.close();
  }
  // The same over a line of 10 Mbit/s with 40 ms round trips, nothing cached, served gzipped.
  const throttled = [];
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    await cdp.send("Network.emulateNetworkConditions",
      { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
    await page.goto(server.url + "index.html");
    await page.waitForFunction(() => KorrivanRound.firstFrameTime() !== null, { timeout: 30000 });
    throttled.push(await page.evaluate(() => KorrivanRound.firstFrameTime()));
    await page.close();
  }

  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(server.url + "index.html?hold=1");
  await page.evaluate((script) => { KorrivanRound.start({ script, keepScores: false }); }, ToTheMatch);
  await new Promise((r) => setTimeout(r, 13000));  // to the match, with time to settle
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  const task = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  await page.evaluate(() => KorrivanRound.recordPresents());
  const pid = browser.process().pid;
  const moduleTime = () => page.evaluate(() => KorrivanRound.moduleTime());
  const [t0, c0, k0, m0] = [performance.now(), cpuSeconds(pid), await task(), await moduleTime()];
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const [t1, c1, k1, m1] = [performance.now(), cpuSeconds(pid), await task(), await moduleTime()];
  const presents = await page.evaluate(() => KorrivanRound.presentTimes());
  const wall = (t1 - t0) / 1000;
  const errors = presents.slice(1).map((t, i) => Math.abs(t - presents[i] - 17));
  console.log(`page: start to the first title frame: median ${median(startups).toFixed(1)} ms over ${loads} loads`);
  console.log(`page: the same at 10 Mbit/s and 40 ms: median ${median(throttled).toFixed(1)} ms, worst ${Math.max(...throttled).toFixed(1)} ms`);
  console.log(`page: frames shown: ${presents.length} in ${wall.toFixed(1)} s`);
  console.log(`page: frame interval error: median ${median(errors).toFixed(3)} ms, p99 ${percentile(errors, 0.99).toFixed(3)} ms, worst ${Math.max(...errors).toFixed(3)} ms`);
  console.log(`page: cpu of the game's module (its pictures' hand-over included): ${(100 * (m1 - m0) / 1000 / wall).toFixed(2)}% of one core`);
  console.log(`page: cpu of the page's main thread: ${(100 * (k1 - k0) / wall).toFixed(2)}% of one core`);
  console.log(`page: cpu of the whole browser: ${(100 * (c1 - c0) / wall).toFixed(2)}% of one core (${os.cpus().length} cores)`);
  await page.close();

  if (composeReplay) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "korrivan-compose-"));
    try {
      fs.writeFileSync(path.join(dir, "game.txt"), Replayed);
      const out = execFileSync(composeReplay, [path.join(dir, "game.txt"), path.join(dir, "hiscr.hsc"), String(ReplayRuns)],
        { encoding: "utf8" });
      const [, waits, pictures, desktopSeconds] = /^(\d+) waits (\d+) pictures ([\d.]+) seconds/.exec(out).map(Number);
      const replay = await browser.newPage();
      await replay.goto(server.url + "index.html?hold=1");
      let pageSeconds = Infinity;
      for (let i = 0; i < ReplayRuns; ++i) {
        const [ms, code] = await replay.evaluate(async (script) => {
          const began = performance.now();
          const r = await KorrivanRound.start({ script, headless: true, watch: false, keepScores: false });
          return [performance.now() - began, r.code];
        }, Replayed);
        if (code !== 0) throw new Error("the page's replay ended with " + code);
        pageSeconds = Math.min(pageSeconds, ms / 1000);
      }
      console.log(`replay composing every picture (${waits} waits, ${pictures} pictures): desktop ${(waits / desktopSeconds).toFixed(0)} waits/s, ` +
        `page ${(waits / pageSeconds).toFixed(0)} waits/s: the page at ${(100 * desktopSeconds / pageSeconds).toFixed(1)}% of the desktop's speed`);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
} finally {
  await browser.close();
  await server.close();
}
