// Whole games as the desktop's scripts: a few opening keys, then keys (and pads, every menu
// item, pauses) mashed at random from a seed, a state dump every 20 waits and a picture
// with its dump every 250.
const FighterKeys = ["z", "c", "x", "period", "oem102", "slash"];
const PadButtons = ["left", "right", "up", "down", "stickleft", "stickright", "south", "east", "back", "start", "lb", "rb"];

// Per-wait chances that a key that is up gets pressed, and the longest it is then held:
// fighters run and jump for a while, menu keys are tapped.
const KeyChances = [
  ...FighterKeys.map((k) => [k, 0.03, 60]),
  ["space", 0.01, 6], ["left", 0.004, 6], ["right", 0.004, 6], ["up", 0.004, 6], ["down", 0.004, 6],
  ["shift", 0.001, 4], ["enter", 0.002, 4], ["escape", 0.0008, 4],
];
const PadChances = PadButtons.map((b) => [b, b === "east" || b === "start" ? 0.0008 : 0.006, b === "back" ? 4 : 40]);
const MenuChances = [["shadow", 0.0008], ["circle", 0.0008], ["wall", 0.0008], ["pause", 0.0008]];

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pad5 = (n) => String(n).padStart(5, "0");

// `dumps` false: the keys alone, no state dumps or pictures written.
export function mashedGame({ seed, opening, waits, pads = false, dumps = true }) {
  const next = random(seed);
  const events = [];
  const releases = new Map();  // key -> the wait it comes up
  const at = (wait, event) => events.push([wait, events.length, `${wait} ${event}`]);
  const press = (wait, name, longest, prefix = "") => {
    const key = prefix + name;
    if (releases.has(key)) return;
    const up = wait + 1 + Math.floor(next() * longest);
    releases.set(key, up);
    at(wait, `${prefix}down ${name}`);
    at(up, `${prefix}up ${name}`);
  };
  let wait = 30;
  for (const key of opening) {
    at(wait, `down ${key}`);
    at(wait + 1, `up ${key}`);
    wait += 40;
  }
  if (pads) {
    at(10, "pad 1 connect");
    at(10, "pad 2 connect");
  }
  for (; wait < waits; ++wait) {
    for (const [key, up] of releases) if (up <= wait) releases.delete(key);
    for (const [key, chance, longest] of KeyChances) if (next() < chance) press(wait, key, longest);
    for (const [item, chance] of MenuChances) if (pads && next() < chance) at(wait, `menu ${item}`);
    if (pads) {
      const unplugged = wait >= Math.floor(waits / 2) - 60 && wait < Math.floor(waits / 2) + 60;
      for (const pad of unplugged ? [1] : [1, 2])
        for (const [button, chance, longest] of PadChances) if (next() < chance) press(wait, button, longest, `pad ${pad} `);
      if (wait === Math.floor(waits / 2)) {
        at(wait, "pad 2 disconnect");
        at(wait + 60, "pad 2 connect");
      }
      if (wait === Math.floor(waits * 0.8)) at(wait, "menu gotitle");
    }
    if (dumps && (wait % 20 === 0 || wait % 250 === 0)) at(wait, `state state${pad5(wait)}.json`);
    if (dumps && wait % 250 === 0) at(wait, `shot shot${pad5(wait)}.png`);
  }
  // The game with the menu clicks ends by the menu too, so that every item is played.
  at(waits, pads ? "menu end" : "close");
  events.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  return [`seed ${seed}`, ...events.map((e) => e[2])].join("\n") + "\n";
}
