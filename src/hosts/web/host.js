// The page's side of the game: the module's WASI calls over files kept in memory (the
// high-score file also in local storage), the clock, the waits (asyncify), the canvas, the
// menu bar, the keys and the game pads. index.html starts it; tests call KorrivanRound.start.
"use strict";

(function () {
  const Width = 300, Height = 200;
  const FrameBytes = Width * Height * 4;
  const StoragePrefix = "korrivanround/";
  // The drawing switches the page remembers, in the desktop's settings lines ("wall = off").
  const SettingsKey = StoragePrefix + "settings";
  const Switches = [["shadow", "ShadowChecked", 2], ["circle", "CircleChecked", 3], ["wall", "WallChecked", 4]];
  // The desktop's faces, served beside the module: the game's face, its bold, and the face
  // that lends the arrows and full-width punctuation.
  const FontFiles = [{ name: "Mplus1-Regular.otf", option: "--font" }, { name: "Mplus1-Bold.otf", option: "--bold-font" },
    { name: "ipagp.ttf", option: "--symbol-font" }];

  // Virtual-key codes of the game (the same numbers as platform.h).
  const Vk = { Enter: 13, Shift: 16, Escape: 27, Space: 32, Left: 37, Up: 38, Right: 39, Down: 40,
    C: 67, X: 88, Z: 90, Period: 190, Slash: 191, Oem102: 226 };
  // Keys by where they are; letters go by their label (see letterKey).
  const KeyOfCode = {
    Period: Vk.Period, Slash: Vk.Slash,
    // Player 2's right key: the JIS key right of the slash, the ISO key left of Z, or, on
    // US keyboards that have neither, the apostrophe; as on the desktop.
    IntlRo: Vk.Oem102, IntlBackslash: Vk.Oem102, Quote: Vk.Oem102,
    Space: Vk.Space, ShiftLeft: Vk.Shift, ShiftRight: Vk.Shift, Enter: Vk.Enter, NumpadEnter: Vk.Enter,
    ArrowLeft: Vk.Left, ArrowUp: Vk.Up, ArrowRight: Vk.Right, ArrowDown: Vk.Down, Escape: Vk.Escape,
  };
  const KeyOfLetter = { z: Vk.Z, c: Vk.C, x: Vk.X };
  // The places the page gives each game key, as the Keys dialog shows them.
  const DefaultCodes = { [Vk.Z]: ["KeyZ"], [Vk.C]: ["KeyC"], [Vk.X]: ["KeyX"] };
  for (const [code, vk] of Object.entries(KeyOfCode)) (DefaultCodes[vk] = DefaultCodes[vk] || []).push(code);

  // InputEvent::Kind, MenuItem and PadButton as the module numbers them.
  const Kind = { KeyDown: 0, KeyUp: 1, Menu: 2, Close: 3, PadConnect: 6, PadDisconnect: 7, PadDown: 8, PadUp: 9 };
  // Pause is no menu item: the page asks for it when it loses the focus or goes out of sight.
  const Item = { Gotitle: 0, End: 1, Shadow: 2, Circle: 3, Wall: 4, Pause: 5 };
  const Pad = { Left: 0, Right: 1, Up: 2, Down: 3, StickLeft: 4, StickRight: 5, South: 6, East: 7, Back: 8,
    Start: 9, LeftShoulder: 10, RightShoulder: 11, Count: 12 };
  // The Gamepad interface's standard layout: button index to the game's button.
  const PadOfButton = { 0: Pad.South, 1: Pad.East, 4: Pad.LeftShoulder, 5: Pad.RightShoulder, 8: Pad.Back,
    9: Pad.Start, 12: Pad.Up, 13: Pad.Down, 14: Pad.Left, 15: Pad.Right };
  // A pad the browser does not know (mapping ""): its buttons in the order the system numbers
  // them and its hat as its last two axes, read as the desktop's game controller layer reads
  // such a pad on Linux (south, east, north, west, shoulders, back, start).
  const PadOfRawButton = { 0: Pad.South, 1: Pad.East, 4: Pad.LeftShoulder, 5: Pad.RightShoulder, 6: Pad.Back, 7: Pad.Start };
  const RawHatAxes = 6, HatPress = 0.5;
  // The stick counts as pushed once well past the middle and until it is most of the way
  // back (the desktop's 16000 and 8000 of 32767).
  const StickPress = 16000 / 32767, StickRelease = 8000 / 32767;
  const MenuBits = { GotitleEnabled: 1, ShadowChecked: 2, CircleChecked: 4, WallChecked: 8 };

  // WASI's numbers.
  const E = { SUCCESS: 0, ACCES: 2, BADF: 8, EXIST: 20, INVAL: 28, ISDIR: 31, NOENT: 44, NOSYS: 52, NOTDIR: 54, SPIPE: 70 };
  const FileType = { CharacterDevice: 2, Directory: 3, RegularFile: 4 };
  const Open = { Creat: 1, Directory: 2, Excl: 4, Trunc: 8 };
  const Append = 1;
  // What file_size answers for a path without a file.
  const FileMissing = -1, FileIsFolder = -2;
  const AllRights = 0xffffffffffffffffn;

  // The desktop's sounds, a row per cue in the game's order of SoundCue kinds: the wave, the
  // pitch it sweeps from and to (Hz), its volume and its length (s). Synthesised, no samples.
  const CueSounds = [
    ["noise", 900, 120, 1.0, 0.16], ["noise", 2500, 600, 0.45, 0.12], ["square", 300, 700, 0.35, 0.10],
    ["triangle", 180, 90, 0.9, 0.14], ["square", 700, 90, 0.5, 0.45], ["triangle", 400, 1200, 0.5, 0.25],
    ["square", 523, 523, 0.35, 0.30], ["square", 1046, 1046, 0.45, 0.35], ["sine", 1500, 1500, 0.4, 0.05],
    ["square", 440, 220, 0.5, 0.60], ["triangle", 660, 990, 0.55, 0.50], ["square", 1200, 1200, 0.2, 0.03],
    ["square", 800, 1600, 0.3, 0.08],
  ];
  // Louder than this the mix of several voices would clip.
  const MasterVolume = 0.22;
  // The player's volume steps in per cent, the first off, as the desktop's settings write them.
  const VolumeSteps = [0, 25, 50, 75, 100], FullVolume = 100;
  const volumeText = (percent) => (percent === 0 ? "off" : String(percent));
  // The settings' names of the menus' languages, in the order of the captions' columns.
  const LanguageCodes = ["ja", "en"];
  // The menu bar's captions, from the table the desktop's menus share (panels.js).
  const MenuCaptions = Object.fromEntries(Object.entries({
    game: "ゲーム", gotitle: "タイトルへ戻る", end: "終了", drawing: "描画設定", shadow: "残像", circle: "衝撃円",
    wall: "壁への衝撃", sound: "効果音", off: "オフ", keys: "キー設定…", help: "ヘルプ", language: "言語",
  }).map(([name, japanese]) => [name, KorrivanPanels.shared(japanese)]));
  const CueBytes = 8;

  // The game's sounds through Web Audio, made sample by sample as the desktop makes them.
  class Sound {
    constructor() { this.context = null; this.volume = FullVolume; }
    get on() { return this.volume > 0; }
    // A browser lets a page sound only once the player has pressed a key or clicked.
    wake() {
      if (!this.context && window.AudioContext) {
        try { this.context = new AudioContext(); } catch (e) { this.context = null; }
      }
      if (this.context && this.context.state === "suspended") this.context.resume().catch(() => {});
    }
    play(kind, loudness) {
      const ctx = this.context, row = CueSounds[kind];
      if (!this.on || !ctx || ctx.state !== "running" || !row) return;
      const [wave, from, to, volume, seconds] = row;
      const rate = ctx.sampleRate, length = Math.floor(seconds * rate);
      const buffer = ctx.createBuffer(1, length, rate);
      const out = buffer.getChannelData(0);
      const loud = volume * Math.min(1, Math.max(0, loudness)) * MasterVolume * this.volume / FullVolume;
      let phase = 0, noise = 1;
      for (let i = 0; i < length; ++i) {
        const t = i / length, before = phase;
        phase += (from + (to - from) * t) / rate;
        // Noise held for one "cycle" of the pitch: the sweep colours it.
        if (wave === "noise" && Math.floor(phase) !== Math.floor(before)) noise = (Math.imul(noise, 1664525) + 1013904223) >>> 0;
        const p = phase - Math.floor(phase);
        const sample = wave === "square" ? (p < 0.5 ? 1 : -1) : wave === "triangle" ? (p < 0.5 ? 4 * p - 1 : 3 - 4 * p)
          : wave === "sine" ? Math.sin(2 * Math.PI * p) : (noise >>> 16) / 32768 - 1;
        // A quick attack, then a fall to silence: no clicks at either end.
        out[i] = sample * loud * Math.min(1, i / (0.004 * rate)) * (1 - t) * (1 - t);
      }
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      source.start();
    }
  }

  class Exit { constructor(code) { this.code = code; } }

  // The page's own captions, in the languages of the menus: [日本語, English].
  const PageCaptions = {
    ended: ["ゲームを終了しました。", "The game has ended."],
    playAgain: ["もう一度遊ぶ (Enter)", "Play again (Enter)"],
    stopped: ["ゲームが止まりました: ", "The game stopped: "],
    soundHint: ["音は最初のキーかタップのあとに鳴ります", "Sound begins after the first key or tap"],
    fullscreen: ["全画面", "Fullscreen"],
    padJoined: ["パッド {1} がつながりました: {2}", "Pad {1} connected: {2}"],
    padWaiting: ["パッドがつながりました (空きを待ちます): {2}", "A pad connected (waiting for a free place): {2}"],
    padRaw: [" (標準の配置ではありません。デスクトップ版と同じ順にボタンを読みます)",
      " (not standard-mapped: its buttons are read in the desktop's order)"],
    padLeft: ["パッド {1} が外れました", "Pad {1} disconnected"],
    exportScores: ["記録を書き出す (hiscr.hsc)", "Export the records (hiscr.hsc)"],
    importScores: ["記録を読み込む…", "Import records…"],
    noScores: ["まだ記録がありません", "There are no records yet"],
    scoresImported: ["記録を読み込みました: {1}", "Records imported: {1}"],
    scoresRefused: ["{1} は読み込めません: {2}", "{1} cannot be imported: {2}"],
    storageDamaged: ["このブラウザに保存された {1} は壊れています。読める分だけ使います",
      "The {1} this browser kept is damaged: the game uses what it can read of it"],
    openReplay: ["リプレイを開く…", "Open a replay…"],
    replayTooLarge: ["{1} は大きすぎます", "{1} is too large"],
    storageRefused: ["ブラウザの保存領域が使えません (オフか満杯)。記録と設定はこのページを開いている間だけ保たれます",
      "The browser's storage refuses this page (switched off or full): records and settings last only while the page is open"],
  };
  // The replay theatre (theatre_controls.h): the strip's rows under the picture, its input
  // records [kind, speed, x, y as little-endian int16, 0, 0], their kinds, and the keys.
  const TheatreStripRows = 24, TheatreInputBytes = 8;
  const Theatre = { PlayPause: 0, StepBack: 1, StepForward: 2, JumpBack: 3, JumpForward: 4, ToStart: 5, ToEnd: 6,
    Speed: 7, PointerDown: 8, PointerMove: 9, PointerUp: 10, Leave: 11 };
  const TheatreKeys = { Space: [Theatre.PlayPause], ArrowLeft: [Theatre.StepBack], ArrowRight: [Theatre.StepForward],
    PageUp: [Theatre.JumpBack], PageDown: [Theatre.JumpForward], Home: [Theatre.ToStart], End: [Theatre.ToEnd] };
  for (let n = 1; n <= 5; ++n) TheatreKeys["Digit" + n] = TheatreKeys["Numpad" + n] = [Theatre.Speed, n - 1];
  // A recording opened in the page is read no further (the game reads 4 MiB of it at most).
  const ReplayBytes = 8 << 20;
  // What files_web.cpp gives as the reason a write failed: already told by the page.
  const StorageRefusedReason = "the browser's storage refused";
  // How long a notice stays in view, and how many may be in view at once.
  const NoticeMs = 6000, NoticesInView = 3;

  // Messages for the player, a line each for a few seconds, in the menu bar's row: never
  // over the picture. A flood keeps the latest.
  class Notices {
    constructor(box) { this.box = box; this.told = new Set(); }
    // `once`: the same text is told once while the page is open.
    tell(text, once) {
      if (!this.box || (once && this.told.has(text))) return;
      this.told.add(text);
      const line = document.createElement("div");
      line.className = "line";
      line.textContent = text;
      while (this.box.children.length >= NoticesInView) this.box.firstChild.remove();
      this.box.appendChild(line);
      this.box.hidden = false;
      setTimeout(() => {
        line.remove();
        this.box.hidden = this.box.children.length === 0;
      }, NoticeMs);
    }
  }

  const ScoresFile = "hiscr.hsc";
  // The most of a file offered as high scores that is read at all: far beyond any score file.
  const ImportBytes = 65536;

  // Persistent files the page's storage refused, by path: kept while the page is open.
  const unkept = new Map();

  // Files by normalised path ("a/b.json"); folders exist where a file is, and the root.
  // `refused` hears of it when the page's local storage refuses to read or keep a file.
  class MemoryFiles {
    constructor(refused, damaged) {
      this.files = new Map();
      this.persist = new Set();
      this.refused = refused || (() => {});
      this.damaged = damaged || (() => {});
    }
    static normalise(path) {
      const parts = [];
      for (const p of path.split("/")) {
        if (p === "" || p === ".") continue;
        if (p === "..") { if (!parts.length) return null; parts.pop(); continue; }
        parts.push(p);
      }
      return parts.join("/");
    }
    isDirectory(path) {
      if (path === "") return true;
      for (const k of this.files.keys()) if (k.startsWith(path + "/")) return true;
      return false;
    }
    // Files named persistent live on in the page's local storage between visits; what the
    // storage refused lives on while the page is open, for the next game.
    keep(path) {
      const p = MemoryFiles.normalise(path);
      this.persist.add(p);
      let text = null;
      try { text = window.localStorage.getItem(StoragePrefix + p); } catch (e) { text = null; this.refused(); }
      if (unkept.has(p)) this.files.set(p, unkept.get(p));
      else if (text !== null) this.files.set(p, Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff));
      // The page keeps bytes, one a character: anything else was written by something else.
      if (!unkept.has(p) && text !== null && /[^\x00-\xff]/.test(text)) this.damaged(p);
    }
    // The whole file at once; false, and the old file kept, when the page's storage refuses it.
    replace(path, data) {
      if (!this.store(path, data)) {
        unkept.set(path, data);
        return false;
      }
      this.files.set(path, data);
      return true;
    }
    changed(path) {
      this.store(path, this.files.get(path));
    }
    store(path, data) {
      if (!this.persist.has(path)) return true;
      try {
        if (data === undefined) window.localStorage.removeItem(StoragePrefix + path);
        else window.localStorage.setItem(StoragePrefix + path, String.fromCharCode.apply(null, data));
        unkept.delete(path);
        return true;
      } catch (e) {
        this.refused();
        return false;
      }
    }
  }

  // One run of the module: its memory, files, pending events and waits.
  class Run {
    constructor(module, options, screen) {
      this.options = options;
      this.screen = screen;  // null for a run nobody watches
      this.fs = new MemoryFiles(() => { if (this.screen) this.screen.storageRefused(); },
        (path) => { if (this.screen) this.screen.notices.tell(this.screen.caption("storageDamaged", path), true); });
      this.out = { 1: [], 2: [] };
      this.fds = new Map([[3, { dir: "" }], [4, { dir: "" }]]);
      this.nextFd = 5;
      this.outputs = new Map();
      this.nextOutput = 1;
      this.events = [];
      this.rewinding = false;
      this.args = ["korrivanround"].concat(options.args || []);
      this.done = new Promise((resolve) => { this.finish = resolve; });
      for (const [name, data] of Object.entries(options.files || {})) this.fs.files.set(MemoryFiles.normalise(name), data);
      if (options.persist) this.fs.keep(options.persist);
      // A WASI call the page does not give answers "not supported", as on a system without it.
      const wasi = new Proxy(this.wasi(), { get: (calls, name) => calls[name] || (() => E.NOSYS) });
      this.instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: wasi, korrivan: this.host() });
      this.x = this.instance.exports;
    }

    get memory() { return this.x.memory.buffer; }
    view() { return new DataView(this.memory); }
    bytes(ptr, len) { return new Uint8Array(this.memory, ptr, len); }
    string(ptr, len) { return new TextDecoder().decode(this.bytes(ptr, len)); }

    start() { this.resume(); return this.done; }

    resume() {
      const began = performance.now();
      try {
        this.x._start();
        moduleMilliseconds += performance.now() - began;
      } catch (e) {
        if (e instanceof Exit) return this.end(e.code);
        console.error(e, e.stack);
        return this.end(-1, String(e));
      }
      if (this.x.asyncify_get_state() !== 1) return this.end(0);
      this.x.asyncify_stop_unwind();
      this.schedule(this.sleep, () => {
        this.x.asyncify_start_rewind(this.room);
        this.rewinding = true;
        this.resume();
      });
    }

    // Waits for `ms`: a timer for the most of it, and quick turns through a message channel
    // for the last millisecond, since timers come late by about that much.
    schedule(ms, then) {
      // An open menu holds the game, as on the desktop: it goes on once the menu closes.
      if (this.screen && this.screen.holding()) {
        this.screen.whenReleased(() => this.schedule(ms, then));
        return;
      }
      if (ms > 1 || (ms > 0 && document.hidden)) {
        setTimeout(then, document.hidden ? ms : ms - 1);
        return;
      }
      const channel = new MessageChannel();
      channel.port1.onmessage = then;
      channel.port2.postMessage(0);
    }

    end(code, error) {
      const text = (fd) => new TextDecoder().decode(Uint8Array.from(this.out[fd]));
      const result = { code, error, stdout: text(1), stderr: text(2), files: this.fs.files };
      if (this.screen) this.screen.ended(result);
      this.finish(result);
    }

    host() {
      return {
        clock_ms: () => Math.floor(this.screen ? this.screen.gameClock() : performance.now()) >>> 0,
        idle: (ms, room, roomBytes) => {
          if (this.rewinding) {
            this.x.asyncify_stop_rewind();
            this.rewinding = false;
            return;
          }
          const v = this.view();
          v.setUint32(room, room + 8, true);
          v.setUint32(room + 4, room + roomBytes, true);
          this.room = room;
          this.sleep = ms >>> 0;
          this.x.asyncify_start_unwind(room);
        },
        poll_events: (ptr, capacity) => {
          if (this.screen) this.screen.pollPads(this.events);
          const n = Math.min(capacity, this.events.length);
          const b = this.bytes(ptr, capacity * 4);
          for (let i = 0; i < n; ++i) b.set(this.events[i], i * 4);
          this.events.splice(0, n);
          return n;
        },
        play_sounds: (ptr, count) => {
          if (!this.screen) return;
          const v = this.view();
          for (let i = 0; i < count; ++i)
            this.screen.sound.play(v.getUint8(ptr + i * CueBytes), v.getFloat32(ptr + i * CueBytes + 4, true));
        },
        show_notice: (en, enBytes, ja, jaBytes) => {
          if (this.screen) this.screen.noticeFromGame(this.string(en, enBytes), this.string(ja, jaBytes));
        },
        present: (ptr, bits) => {
          if (this.screen) this.screen.show(new Uint8ClampedArray(this.memory, ptr, FrameBytes), bits);
        },
        theatre_show: (ptr, rows, bits) => {
          if (this.screen) this.screen.showTheatre(new Uint8ClampedArray(this.memory, ptr, Width * rows * 4), rows, bits);
        },
        theatre_poll: (ptr, capacity) => {
          const inputs = this.screen ? this.screen.theatreInputs : [];
          const n = Math.min(capacity, inputs.length);
          const b = this.bytes(ptr, capacity * TheatreInputBytes);
          for (let i = 0; i < n; ++i) b.set(inputs[i], i * TheatreInputBytes);
          inputs.splice(0, n);
          return n;
        },
        // The files layer (files_web.cpp): whole files at once.
        file_size: (ptr, len) => {
          const p = MemoryFiles.normalise(this.string(ptr, len));
          if (p !== null && this.fs.files.has(p)) return this.fs.files.get(p).length;
          return p !== null && this.fs.isDirectory(p) ? FileIsFolder : FileMissing;
        },
        file_read: (ptr, len, out, capacity) => {
          const data = this.fs.files.get(MemoryFiles.normalise(this.string(ptr, len)));
          if (!data) return 0;
          const n = Math.min(capacity, data.length);
          this.bytes(out, n).set(data.subarray(0, n));
          return n;
        },
        file_replace: (ptr, len, bytes, count) => {
          const p = MemoryFiles.normalise(this.string(ptr, len));
          return p !== null && this.fs.replace(p, this.bytes(bytes, count).slice()) ? 1 : 0;
        },
        output_open: (ptr, len) => {
          const p = MemoryFiles.normalise(this.string(ptr, len));
          if (p === null || !this.fs.replace(p, new Uint8Array(0))) return 0;
          this.outputs.set(this.nextOutput, p);
          return this.nextOutput++;
        },
        output_write: (handle, bytes, count) => {
          const p = this.outputs.get(handle);
          if (p === undefined) return 0;
          const old = this.fs.files.get(p) || new Uint8Array(0);
          const grown = new Uint8Array(old.length + count);
          grown.set(old);
          grown.set(this.bytes(bytes, count), old.length);
          return this.fs.replace(p, grown) ? 1 : 0;
        },
        output_close: (handle) => (this.outputs.delete(handle) ? 1 : 0),
      };
    }

    push(kind, a, b) {
      // In the theatre the game's ways out (終了, F7, closing) leave the theatre.
      const leaves = kind === Kind.Close || (kind === Kind.Menu && (a === Item.Gotitle || a === Item.End));
      if (this.screen && this.screen.theatre) {
        if (leaves) this.screen.theatreInput(Theatre.Leave);
        return;
      }
      this.events.push([kind, a || 0, b || 0, 0]);
    }

    fileOf(fd) { return this.fds.get(fd); }
    // The path a call names, relative to its folder descriptor; null when it leaves the root.
    pathAt(fd, ptr, len) {
      const f = this.fileOf(fd);
      if (!f || f.dir === undefined) return null;
      return MemoryFiles.normalise(f.dir + "/" + this.string(ptr, len));
    }

    writeFilestat(ptr, type, size) {
      const v = this.view();
      for (let i = 0; i < 64; i += 8) v.setBigUint64(ptr + i, 0n, true);
      v.setBigUint64(ptr + 8, 1n, true);
      v.setUint8(ptr + 16, type);
      v.setBigUint64(ptr + 24, 1n, true);
      v.setBigUint64(ptr + 32, BigInt(size), true);
    }

    wasi() {
      const fs = this.fs;
      const iovecs = (iovs, count) => {
        const v = this.view(), list = [];
        for (let i = 0; i < count; ++i) list.push([v.getUint32(iovs + i * 8, true), v.getUint32(iovs + i * 8 + 4, true)]);
        return list;
      };
      return {
        args_sizes_get: (argc, size) => {
          const v = this.view();
          v.setUint32(argc, this.args.length, true);
          v.setUint32(size, this.args.reduce((n, a) => n + new TextEncoder().encode(a).length + 1, 0), true);
          return E.SUCCESS;
        },
        args_get: (argv, buf) => {
          const v = this.view();
          this.args.forEach((a, i) => {
            const b = new TextEncoder().encode(a + "\0");
            v.setUint32(argv + i * 4, buf, true);
            this.bytes(buf, b.length).set(b);
            buf += b.length;
          });
          return E.SUCCESS;
        },
        environ_sizes_get: (count, size) => {
          const v = this.view();
          v.setUint32(count, 0, true);
          v.setUint32(size, 0, true);
          return E.SUCCESS;
        },
        environ_get: () => E.SUCCESS,
        clock_time_get: (id, precision, ptr) => {
          const ms = id === 0 ? Date.now() : performance.now();
          this.view().setBigUint64(ptr, BigInt(Math.round(ms * 1e6)), true);
          return E.SUCCESS;
        },
        proc_exit: (code) => { throw new Exit(code); },
        fd_prestat_get: (fd, ptr) => {
          if (fd !== 3 && fd !== 4) return E.BADF;
          const v = this.view();
          v.setUint8(ptr, 0);
          v.setUint32(ptr + 4, 1, true);
          return E.SUCCESS;
        },
        fd_prestat_dir_name: (fd, ptr, len) => {
          if (fd !== 3 && fd !== 4) return E.BADF;
          this.bytes(ptr, 1)[0] = fd === 3 ? 0x2f : 0x2e;  // "/" and "."
          return E.SUCCESS;
        },
        fd_fdstat_get: (fd, ptr) => {
          const f = this.fileOf(fd);
          if (fd > 2 && !f) return E.BADF;
          const v = this.view();
          v.setUint8(ptr, fd <= 2 ? FileType.CharacterDevice : f.dir !== undefined ? FileType.Directory : FileType.RegularFile);
          v.setUint16(ptr + 2, f && f.append ? Append : 0, true);
          v.setBigUint64(ptr + 8, AllRights, true);
          v.setBigUint64(ptr + 16, AllRights, true);
          return E.SUCCESS;
        },
        fd_fdstat_set_flags: () => E.SUCCESS,
        fd_filestat_get: (fd, ptr) => {
          const f = this.fileOf(fd);
          if (fd <= 2) { this.writeFilestat(ptr, FileType.CharacterDevice, 0); return E.SUCCESS; }
          if (!f) return E.BADF;
          if (f.dir !== undefined) this.writeFilestat(ptr, FileType.Directory, 0);
          else this.writeFilestat(ptr, FileType.RegularFile, f.data.length);
          return E.SUCCESS;
        },
        path_filestat_get: (fd, flags, ptr, len, out) => {
          const p = this.pathAt(fd, ptr, len);
          if (p === null) return E.ACCES;
          if (fs.files.has(p)) this.writeFilestat(out, FileType.RegularFile, fs.files.get(p).length);
          else if (fs.isDirectory(p)) this.writeFilestat(out, FileType.Directory, 0);
          else return E.NOENT;
          return E.SUCCESS;
        },
        path_open: (fd, dirflags, ptr, len, oflags, rightsBase, rightsInheriting, fdflags, out) => {
          const p = this.pathAt(fd, ptr, len);
          if (p === null) return E.ACCES;
          let file;
          if (fs.isDirectory(p) && !fs.files.has(p)) {
            if (oflags & (Open.Creat | Open.Trunc)) return E.ISDIR;
            file = { dir: p };
          } else {
            if (oflags & Open.Directory) return fs.files.has(p) ? E.NOTDIR : E.NOENT;
            const exists = fs.files.has(p);
            if (exists && (oflags & Open.Creat) && (oflags & Open.Excl)) return E.EXIST;
            if (!exists && !(oflags & Open.Creat)) return E.NOENT;
            if (!exists || (oflags & Open.Trunc)) fs.files.set(p, new Uint8Array(0));
            file = { path: p, data: fs.files.get(p), pos: 0, append: (fdflags & Append) !== 0, written: false };
          }
          const n = this.nextFd++;
          this.fds.set(n, file);
          this.view().setUint32(out, n, true);
          return E.SUCCESS;
        },
        fd_read: (fd, iovs, count, nread) => {
          const f = this.fileOf(fd);
          if (!f || f.dir !== undefined) return E.BADF;
          let total = 0;
          for (const [buf, len] of iovecs(iovs, count)) {
            const piece = f.data.subarray(f.pos, f.pos + len);
            this.bytes(buf, piece.length).set(piece);
            f.pos += piece.length;
            total += piece.length;
            if (piece.length < len) break;
          }
          this.view().setUint32(nread, total, true);
          return E.SUCCESS;
        },
        fd_write: (fd, iovs, count, nwritten) => {
          let total = 0;
          if (fd === 1 || fd === 2) {
            for (const [buf, len] of iovecs(iovs, count)) {
              for (const byte of this.bytes(buf, len)) this.out[fd].push(byte);
              total += len;
            }
            const text = new TextDecoder().decode(Uint8Array.from(this.out[fd]));
            if (text.endsWith("\n") && this.screen) this.screen.say(text.slice(text.lastIndexOf("\n", text.length - 2) + 1), fd === 2);
          } else {
            const f = this.fileOf(fd);
            if (!f || f.dir !== undefined) return E.BADF;
            for (const [buf, len] of iovecs(iovs, count)) {
              if (f.append) f.pos = f.data.length;
              const end = f.pos + len;
              if (end > f.data.length) {
                const grown = new Uint8Array(Math.max(end, f.data.length * 2));
                grown.set(f.data);
                f.data = grown.subarray(0, end);
                fs.files.set(f.path, f.data);
              }
              f.data.set(this.bytes(buf, len), f.pos);
              f.pos = end;
              total += len;
            }
            f.written = true;
          }
          this.view().setUint32(nwritten, total, true);
          return E.SUCCESS;
        },
        fd_seek: (fd, offset, whence, out) => {
          const f = this.fileOf(fd);
          if (fd <= 2) return E.SPIPE;
          if (!f || f.dir !== undefined) return E.BADF;
          const base = whence === 0 ? 0 : whence === 1 ? f.pos : f.data.length;
          const pos = base + Number(offset);
          if (pos < 0) return E.INVAL;
          f.pos = pos;
          this.view().setBigUint64(out, BigInt(pos), true);
          return E.SUCCESS;
        },
        fd_sync: () => E.SUCCESS,
        fd_close: (fd) => {
          const f = this.fileOf(fd);
          if (!f) return fd <= 2 ? E.SUCCESS : E.BADF;
          this.fds.delete(fd);
          if (f.written) fs.changed(f.path);
          return E.SUCCESS;
        },
        path_rename: (fd, ptr, len, newFd, newPtr, newLen) => {
          const from = this.pathAt(fd, ptr, len), to = this.pathAt(newFd, newPtr, newLen);
          if (from === null || to === null) return E.ACCES;
          if (!fs.files.has(from)) return E.NOENT;
          if (fs.isDirectory(to) && !fs.files.has(to)) return E.ISDIR;
          fs.files.set(to, fs.files.get(from));
          fs.files.delete(from);
          for (const f of this.fds.values()) if (f.path === from) f.path = to;
          fs.changed(to);
          return E.SUCCESS;
        },
        path_unlink_file: (fd, ptr, len) => {
          const p = this.pathAt(fd, ptr, len);
          if (p === null) return E.ACCES;
          if (!fs.files.delete(p)) return E.NOENT;
          fs.changed(p);
          return E.SUCCESS;
        },
      };
    }
  }

  // On-screen buttons for a touch screen, laid around the picture (below it when the page
  // stands, beside it when it lies), never over it. Each press is a key of the game, as the
  // keyboard presses it, so what is played by touch replays anywhere.
  class TouchControls {
    static wanted() {
      return new URLSearchParams(location.search).has("touch") || navigator.maxTouchPoints > 0;
    }

    constructor(screen, stage) {
      this.screen = screen;
      this.stage = stage;
      stage.classList.add("touching");
      // [where, caption, the game's key]; player 1's keys on one side, the menus' on the other.
      const groups = {
        player: [["p1-left", "←", Vk.Z], ["p1-third", "●", Vk.X], ["p1-right", "→", Vk.C]],
        menus: [["up", "↑", Vk.Up], ["left", "←", Vk.Left], ["down", "↓", Vk.Down], ["right", "→", Vk.Right],
          ["space", "Space", Vk.Space], ["shift", "Shift", Vk.Shift], ["enter", "Enter", Vk.Enter], ["escape", "Esc", Vk.Escape]],
      };
      this.panels = {};
      for (const [name, buttons] of Object.entries(groups)) {
        const panel = document.createElement("div");
        panel.className = "touch " + name;
        for (const [id, caption, vk] of buttons) {
          const b = document.createElement("button");
          b.type = "button";
          b.className = "key " + id;
          b.textContent = caption;
          b.dataset.key = id;
          this.hold(b, "touch-" + id, vk);
          panel.appendChild(b);
        }
        stage.appendChild(panel);
        this.panels[name] = panel;
      }
    }

    // A button holds its key from the touch's start to its end, wherever the finger slides.
    hold(button, source, vk) {
      button.addEventListener("pointerdown", (e) => {
        e.preventDefault();
        this.screen.sound.wake();
        button.setPointerCapture(e.pointerId);
        button.classList.add("held");
        this.screen.pressGameKey(source, vk);
      });
      const up = () => {
        button.classList.remove("held");
        this.screen.releaseGameKey(source);
      };
      for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) button.addEventListener(type, up);
      button.addEventListener("contextmenu", (e) => e.preventDefault());
    }

    lay() {
      const r = this.stage.getBoundingClientRect();
      this.stage.classList.toggle("standing", r.height > r.width);
    }
  }

  // The page: canvas, menu bar, keys and pads, for a run somebody watches.
  class Screen {
    constructor(root) {
      this.root = root;
      this.canvas = root.querySelector("canvas");
      this.context = this.canvas.getContext("2d");
      this.image = this.context.createImageData(Width, Height);
      this.bar = root.querySelector(".menubar");
      this.notice = root.querySelector(".notice");
      this.notices = new Notices(root.querySelector(".notices"));
      this.unshownLines = [];  // the game's lines for the player not yet shown
      this.language = 0;  // the column of the captions
      this.loading = root.querySelector(".loading");
      this.loadedBytes = 0;
      this.menuBits = -1;
      this.openMenu = null;
      this.codeDown = new Map();  // physical key -> the game key it pressed
      this.vkDown = new Map();    // game key -> how many physical keys hold it
      this.pads = { owner: [null, null], waiting: [], held: [new Set(), new Set()], stick: [{}, {}] };
      this.run = null;
      this.held = 0;           // milliseconds the game's clock stood while menus held it
      this.holdSince = null;
      this.released = [];      // what waits for the menus to let the game go on
      this.altAlone = false;   // Alt is down and nothing else was pressed with it
      this.highlight = -1;     // the item the arrows stand on in the open menu
      this.sound = new Sound();
      this.bindings = new KorrivanPanels.KeyBindings((code, label) => this.pageKeyOf(code, label), DefaultCodes);
      this.panel = null;       // the Keys dialog or the help, while open
      const saved = this.savedSettings();
      this.sound.volume = saved.volume;
      this.language = saved.language;
      this.firstFrame = null;
      this.presents = null;  // times of the pictures shown, while measured
      this.rows = Height;          // the canvas's rows: the theatre's strip lies under the picture
      this.theatre = false;
      this.theatreInputs = [];
      this.nextReplay = null;      // a recording opened while a game ran: it starts once that ends
      this.listenForReplays();
      this.buildMenus();
      this.buildBar();
      this.touch = TouchControls.wanted() ? new TouchControls(this, root.querySelector(".stage")) : null;
      this.fit();
      window.addEventListener("resize", () => this.fit());
      document.addEventListener("fullscreenchange", () => this.fit());
      window.addEventListener("keydown", (e) => { this.sound.wake(); this.key(e, true); });
      window.addEventListener("pointerdown", () => this.sound.wake());
      window.addEventListener("keyup", (e) => this.key(e, false));
      window.addEventListener("blur", () => this.lostSight());
      document.addEventListener("visibilitychange", () => { if (document.hidden) this.lostSight(); });
      document.addEventListener("pointerdown", (e) => { if (!this.bar.contains(e.target)) this.closeMenu(); });
    }

    // A replayed script plays as recorded: the remembered switches are not clicked into it.
    // `again` starts a fresh game once this one has ended.
    attach(run, replaying, again) {
      this.run = run;
      this.again = again;
      this.switchesDue = !replaying;
    }

    savedSettings() {
      const saved = { shadow: true, circle: true, wall: true, volume: FullVolume, language: 0 };
      let text = "";
      try { text = window.localStorage.getItem(SettingsKey) || ""; } catch (e) { text = ""; this.storageRefused(); }
      for (const line of text.split("\n")) {
        const m = /^\s*(shadow|circle|wall|sound)\s*=\s*(on|off)\s*$/.exec(line);
        // "sound = off" is what the page kept before it had a volume.
        if (m && m[1] === "sound") saved.volume = m[2] === "on" ? FullVolume : 0;
        else if (m) saved[m[1]] = m[2] === "on";
        const volume = /^\s*volume\s*=\s*(off|\d+)\s*$/.exec(line);
        if (volume && VolumeSteps.map(volumeText).includes(volume[1])) saved.volume = volume[1] === "off" ? 0 : Number(volume[1]);
        const language = /^\s*language\s*=\s*([a-z]+)\s*$/.exec(line);
        if (language && LanguageCodes.includes(language[1])) saved.language = LanguageCodes.indexOf(language[1]);
        const key = /^\s*(key\.[a-z0-9.]+)\s*=\s*(.*?)\s*$/.exec(line);
        if (key && this.bindings && !this.bindingsRead) this.bindings.read(key[1], key[2]);
      }
      this.bindingsRead = true;
      return saved;
    }

    // The switches reach the game as clicks on their menu items, so that it starts as it was
    // left; from then on what the menu shows is remembered.
    keepSwitches(bits) {
      const saved = this.savedSettings();
      const shown = {};
      for (const [name, field] of Switches) shown[name] = !!(bits & MenuBits[field]);
      if (this.switchesDue) {
        this.switchesDue = false;
        for (const [name, , item] of Switches) if (shown[name] !== saved[name]) this.push(Kind.Menu, item);
        return;
      }
      if (this.run && this.run.events.some((e) => e[0] === Kind.Menu)) return;  // a click still on its way
      if (Switches.every(([name]) => shown[name] === saved[name])) return;
      this.keepSettings(shown);
    }

    keepSettings(shown) {
      const lines = Switches.map(([name]) => `${name} = ${shown[name] ? "on" : "off"}\n`);
      lines.push(`volume = ${volumeText(this.sound.volume)}\n`, `language = ${LanguageCodes[this.language]}\n`);
      if (this.bindings) lines.push(this.bindings.lines());
      try {
        window.localStorage.setItem(SettingsKey, lines.join(""));
      } catch (e) {
        this.storageRefused();
      }
    }

    setVolume(percent) {
      this.closeMenu();
      this.sound.volume = percent;
      this.showSettings();
      this.keepSettings(this.shownSwitches());
    }

    // The menus, the bar's buttons and the windows speak the language from now on.
    setLanguage(language) {
      this.closeMenu();
      this.language = language;
      this.bar.textContent = "";
      this.buildMenus();
      this.showMenuBits(this.menuBits);
      this.hint.textContent = this.caption("soundHint");
      this.root.querySelector(".fullscreen").textContent = this.caption("fullscreen");
      this.keepSettings(this.shownSwitches());
    }

    showSettings() {
      VolumeSteps.forEach((v, i) => this.items.volumes[i].classList.toggle("checked", v === this.sound.volume));
      LanguageCodes.forEach((c, i) => this.items.languages[i].classList.toggle("checked", i === this.language));
    }

    // The game's clock: the page's, less the time menus held the game.
    gameClock() {
      const now = performance.now();
      return now - this.held - (this.holdSince === null ? 0 : now - this.holdSince);
    }
    holding() { return this.holdSince !== null; }
    whenReleased(then) { this.released.push(then); }
    hold(on) {
      if (on === this.holding()) return;
      if (on) {
        this.holdSince = performance.now();
        return;
      }
      this.held += performance.now() - this.holdSince;
      this.holdSince = null;
      for (const then of this.released.splice(0)) then();
    }

    // Keys or pads may be held, and a match nobody sees must not run on.
    lostSight() {
      this.releaseAll();
      this.altAlone = false;
      this.push(Kind.Menu, Item.Pause);
    }

    // The largest whole-number scale that fits below the menu bar, centred.
    // The largest scale that fits the picture's room, centred: a whole number of device
    // pixels per game pixel where one fits, else the largest fit in whole device pixels;
    // the picture's corner on a device pixel, so every game pixel is as wide as the next.
    fit() {
      if (this.touch) this.touch.lay();
      const room = this.root.querySelector(".screen");
      const ratio = window.devicePixelRatio || 1;
      const box = room.getBoundingClientRect();
      const fits = Math.min(box.width * ratio / Width, box.height * ratio / this.rows);
      const whole = Math.floor(fits);
      const [w, h] = whole >= 1 ? [Width * whole, this.rows * whole]
        : [Math.floor(Width * fits), Math.floor(this.rows * fits)];
      const left = Math.round(box.left * ratio + (box.width * ratio - w) / 2) / ratio - box.left;
      const top = Math.round(box.top * ratio + (box.height * ratio - h) / 2) / ratio - box.top;
      Object.assign(this.canvas.style, { width: w / ratio + "px", height: h / ratio + "px", left: left + "px", top: top + "px" });
    }

    show(rgba, bits) {
      this.image.data.set(rgba);
      this.context.putImageData(this.image, 0, 0);
      if (this.firstFrame === null) {
        this.firstFrame = performance.now();
        if (this.loading) this.loading.hidden = true;
      }
      if (this.presents) this.presents.push(performance.now());
      if (this.run) this.keepSwitches(bits);
      // Until the game has taken a click, its picture shows the switches from before it.
      const clickOnItsWay = this.run && this.run.events.some((e) => e[0] === Kind.Menu);
      if (bits !== this.menuBits && !clickOnItsWay) this.showMenuBits(bits);
    }

    showMenuBits(bits) {
      this.menuBits = bits;
      if (bits < 0) return;
      this.items.gotitle.classList.toggle("disabled", !(bits & MenuBits.GotitleEnabled));
      this.items.shadow.classList.toggle("checked", !!(bits & MenuBits.ShadowChecked));
      this.items.circle.classList.toggle("checked", !!(bits & MenuBits.CircleChecked));
      this.items.wall.classList.toggle("checked", !!(bits & MenuBits.WallChecked));
    }

    // The game's lines: those on its standard error are meant for the player. The game
    // shows most as notices itself (noticeFromGame) right after their line; the others are
    // shown as they are once the game gives the page its turn.
    say(text, forPlayer) {
      console.log(text.trimEnd());
      const line = text.trim().replace(/^korrivanround: /, "");
      if (!forPlayer || !line || (this.storageTold && line.includes(StorageRefusedReason))) return;
      this.unshownLines.push(line);
      if (this.unshownLines.length === 1) setTimeout(() => {
        for (const l of this.unshownLines.splice(0)) this.notices.tell(l, false);
      }, 0);
    }

    // A notice of the game's in both languages (Japanese empty: English in either).
    noticeFromGame(english, japanese) {
      const at = this.unshownLines.indexOf(english);
      if (at >= 0) this.unshownLines.splice(at, 1);
      if (this.storageTold && english.includes(StorageRefusedReason)) return;
      this.notices.tell(this.language === 0 && japanese ? japanese : english, false);
    }

    // Beside the menus: the hint that sound waits for the player, and the fullscreen button.
    buildBar() {
      const bar = this.root.querySelector(".topbar");
      this.hint = document.createElement("span");
      this.hint.className = "hint";
      this.hint.textContent = this.caption("soundHint");
      this.hint.hidden = !this.sound.on;
      const full = document.createElement("button");
      full.type = "button";
      full.className = "fullscreen";
      full.title = "F11";
      full.textContent = this.caption("fullscreen");
      full.addEventListener("click", () => this.toggleFullscreen());
      bar.append(this.hint, full);
      const woken = () => { this.hint.hidden = true; };
      window.addEventListener("keydown", woken, { once: true });
      window.addEventListener("pointerdown", woken, { once: true });
    }

    // The high-score file as the desktop keeps it: this game's latest, else the stored one.
    currentScores() {
      const kept = this.run && this.run.fs.files.get(ScoresFile);
      if (kept) return kept;
      if (unkept.has(ScoresFile)) return unkept.get(ScoresFile);
      let text = null;
      try { text = window.localStorage.getItem(StoragePrefix + ScoresFile); } catch (e) { this.storageRefused(); }
      return text === null ? null : Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
    }

    exportScores() {
      this.closeMenu();
      const bytes = this.currentScores();
      if (!bytes) { this.notices.tell(this.caption("noScores"), false); return; }
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      link.download = ScoresFile;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }

    chooseScores() { this.chooseFile("import-scores", (file) => this.importScores(file)); }

    // The browser's file chooser; `open` takes the file chosen, and what goes wrong is told.
    chooseFile(className, open) {
      this.closeMenu();
      const input = document.createElement("input");
      input.type = "file";
      input.className = className;
      input.hidden = true;
      input.addEventListener("change", () => {
        if (input.files.length) open(input.files[0]).catch((e) => this.notices.tell(e.message, false));
        input.remove();
      });
      document.body.appendChild(input);
      input.click();
    }

    // A file the game reads as a high-score file without a word of complaint takes the
    // stored one's place; the game running merges it at its next save, as another copy's.
    async importScores(file) {
      const bytes = new Uint8Array(await file.slice(0, ImportBytes).arrayBuffer());
      const why = file.size > ImportBytes ? "larger than " + ImportBytes + " bytes" : await checkScores(bytes);
      if (why) { this.notices.tell(this.caption("scoresRefused", file.name, why), false); return; }
      try {
        window.localStorage.setItem(StoragePrefix + ScoresFile, String.fromCharCode.apply(null, bytes));
        unkept.delete(ScoresFile);
      } catch (e) {
        unkept.set(ScoresFile, bytes);
        this.storageRefused();
      }
      if (this.run) this.run.fs.files.set(ScoresFile, bytes);
      this.notices.tell(this.caption("scoresImported", file.name), false);
    }

    // A page caption in the player's language, its {1}, {2} filled from `parts`.
    caption(name, ...parts) {
      return PageCaptions[name][this.language].replace(/\{(\d)\}/g, (m, n) => String(parts[n - 1]));
    }

    // One notice a visit, however often the storage refuses; the game goes on with what it has.
    storageRefused() {
      if (this.storageTold) return;
      this.storageTold = true;
      console.warn("korrivanround: " + PageCaptions.storageRefused[1]);
      this.notices.tell(PageCaptions.storageRefused[this.language], true);
    }

    // The share of the page's bytes arrived (scripts/web writes their whole into the page).
    loadingProgress(bytes) {
      if (!this.loading) return;
      this.loadedBytes += bytes;
      const meta = document.querySelector('meta[name="korrivanround-bytes"]');
      const whole = meta ? Number(meta.content) : NaN;
      const percent = whole > 0 ? Math.min(100, Math.round(100 * this.loadedBytes / whole)) : 0;
      this.loading.querySelector(".bar > div").style.width = percent + "%";
      this.loading.setAttribute("aria-valuenow", String(percent));
    }

    // The page stays alive: the notice says what happened and offers a fresh game.
    ended(result) {
      if (this.loading) this.loading.hidden = true;
      this.leaveTheatre();
      if (this.nextReplay) {
        const { name, bytes } = this.nextReplay;
        this.nextReplay = null;
        this.run = null;
        startReplay(name, bytes).catch((e) => { this.notice.textContent = e.message; this.notice.hidden = false; });
        return;
      }
      const caption = (name) => PageCaptions[name][this.language];
      this.notice.textContent = result.code === 0 ? caption("ended")
        : caption("stopped") + (result.error || result.stderr.trim() || "exit code " + result.code);
      this.notice.hidden = false;
      this.run = null;
      if (!this.again) return;
      const button = document.createElement("button");
      button.type = "button";
      button.className = "again";
      button.textContent = caption("playAgain");
      button.addEventListener("click", () => this.playAgain());
      this.notice.append(" ", button);
    }

    // The theatre's picture with its strip under it; the page's menus show the replay's switches.
    showTheatre(rgba, rows, bits) {
      if (!this.theatre || this.rows !== rows) {
        this.theatre = true;
        this.rows = rows;
        this.canvas.height = rows;
        this.theatreImage = this.context.createImageData(Width, rows);
        this.releaseAll();
        this.fit();
      }
      this.theatreImage.data.set(rgba);
      this.context.putImageData(this.theatreImage, 0, 0);
      if (this.loading) this.loading.hidden = true;
      this.items.gotitle.classList.remove("disabled");
      for (const [name, field] of Switches) this.items[name].classList.toggle("checked", !!(bits & MenuBits[field]));
    }

    leaveTheatre() {
      if (!this.theatre) return;
      this.theatre = false;
      this.theatreInputs.length = 0;
      this.rows = Height;
      this.canvas.height = Height;
      this.fit();
    }

    theatreInput(kind, speed, x, y) {
      const r = new Uint8Array(TheatreInputBytes);
      const v = new DataView(r.buffer);
      r[0] = kind;
      r[1] = speed || 0;
      v.setInt16(2, x || 0, true);
      v.setInt16(4, y || 0, true);
      this.theatreInputs.push(r);
    }

    // The theatre's keys; the page's own (the menus, F7, F11, Ctrl+Q) go on as ever.
    theatreKey(e, down) {
      const input = TheatreKeys[e.code];
      if (!input || this.openMenu) return false;
      e.preventDefault();
      if (down && !e.repeat) this.theatreInput(input[0], input[1]);
      return true;
    }

    // The pointer on the seek bar, in picture pixels; a drag goes on outside the canvas.
    listenForReplays() {
      const at = (e, kind) => {
        if (!this.theatre) return;
        const box = this.canvas.getBoundingClientRect();
        const x = Math.floor((e.clientX - box.left) * Width / box.width);
        const y = Math.floor((e.clientY - box.top) * this.rows / box.height);
        this.theatreInput(kind, 0, x, y);
      };
      this.canvas.addEventListener("pointerdown", (e) => {
        if (!this.theatre) return;
        this.canvas.setPointerCapture(e.pointerId);
        at(e, Theatre.PointerDown);
      });
      this.canvas.addEventListener("pointermove", (e) => { if (e.buttons & 1) at(e, Theatre.PointerMove); });
      this.canvas.addEventListener("pointerup", (e) => at(e, Theatre.PointerUp));
      // A recording dropped on the page opens in the theatre.
      window.addEventListener("dragover", (e) => e.preventDefault());
      window.addEventListener("drop", (e) => {
        e.preventDefault();
        const file = e.dataTransfer && e.dataTransfer.files[0];
        if (file) this.openReplay(file).catch((err) => this.notices.tell(err.message, false));
      });
    }

    chooseReplay() { this.chooseFile("open-replay", (file) => this.openReplay(file)); }

    // The game running (or the theatre) gives way, as to a close, and the recording starts.
    async openReplay(file) {
      if (file.size > ReplayBytes) { this.notices.tell(this.caption("replayTooLarge", file.name), false); return; }
      const bytes = new Uint8Array(await file.arrayBuffer());
      const name = "replays/" + (MemoryFiles.normalise(file.name.replace(/\//g, "_")) || "replay.txt");
      if (!this.run) {
        this.again = null;
        this.notice.hidden = true;
        await startReplay(name, bytes);
        return;
      }
      this.nextReplay = { name, bytes };
      if (this.theatre) this.theatreInput(Theatre.Leave);
      else this.run.events.push([Kind.Close, 0, 0, 0]);
    }

    playAgain() {
      const again = this.again;
      if (this.run || !again) return;
      this.again = null;
      this.notice.hidden = true;
      again().catch((e) => { this.notice.textContent = e.message; this.notice.hidden = false; });
    }

    menuClick(item) {
      this.closeMenu();
      if (!this.run) return;
      this.run.push(Kind.Menu, item);
      const row = Switches.find(([, , i]) => i === item);
      if (row) this.switchClicked(row);
    }

    // A switch shows and is kept at once: a paused game shows no picture until it goes on.
    switchClicked([name, field]) {
      this.menuBits ^= MenuBits[field];
      this.items[name].classList.toggle("checked", !!(this.menuBits & MenuBits[field]));
      const shown = {};
      for (const [n, f] of Switches) shown[n] = !!(this.menuBits & MenuBits[f]);
      this.keepSettings(shown);
    }

    buildMenus() {
      const entry = (menu, caption, shortcut, item) => {
        const li = document.createElement("li");
        li.className = "item";
        li.innerHTML = '<span class="check"></span><span class="caption"></span><span class="shortcut"></span>';
        li.querySelector(".caption").textContent = caption;
        li.querySelector(".shortcut").textContent = shortcut || "";
        // A game's item goes to the game; the page's own (sound) is a function.
        li.addEventListener("click", () => {
          if (li.classList.contains("disabled")) return;
          if (typeof item === "function") item(); else this.menuClick(item);
        });
        menu.querySelector("ul").appendChild(li);
        return li;
      };
      const menu = (caption) => {
        const m = document.createElement("div");
        m.className = "menu";
        m.innerHTML = '<button type="button"></button><ul></ul>';
        m.querySelector("button").textContent = caption;
        m.querySelector("button").addEventListener("click", () => (this.openMenu === m ? this.closeMenu() : this.open(m)));
        m.querySelector("button").addEventListener("pointerenter", () => { if (this.openMenu && this.openMenu !== m) this.open(m); });
        this.bar.appendChild(m);
        return m;
      };
      const c = (name) => MenuCaptions[name][this.language];
      const game = menu(c("game")), drawing = menu(c("drawing"));
      this.items = {};
      const separator = () => {
        const hr = document.createElement("li");
        hr.className = "separator";
        game.querySelector("ul").appendChild(hr);
      };
      // A group's caption over its choices, which the arrows pass by.
      const label = (caption) => {
        const li = document.createElement("li");
        li.className = "label";
        li.textContent = caption;
        game.querySelector("ul").appendChild(li);
      };
      this.items.gotitle = entry(game, c("gotitle"), "F7", Item.Gotitle);
      separator();
      label(c("sound"));
      this.items.volumes = VolumeSteps.map((v) => entry(game, v === 0 ? c("off") : v + "%", "", () => this.setVolume(v)));
      label(c("language"));
      this.items.languages = ["日本語", "English"].map((name, i) => entry(game, name, "", () => this.setLanguage(i)));
      this.showSettings();
      separator();
      this.items.keys = entry(game, c("keys"), "", () => this.openPanel(KorrivanPanels.KeysDialog));
      this.items.help = entry(game, c("help"), "F1", () => this.openPanel(KorrivanPanels.HelpPanel));
      separator();
      this.items.exportScores = entry(game, this.caption("exportScores"), "", () => this.exportScores());
      this.items.importScores = entry(game, this.caption("importScores"), "", () => this.chooseScores());
      separator();
      this.items.openReplay = entry(game, this.caption("openReplay"), "", () => this.chooseReplay());
      separator();
      this.items.end = entry(game, c("end"), "Ctrl+Q", Item.End);
      this.items.shadow = entry(drawing, c("shadow"), "", Item.Shadow);
      this.items.circle = entry(drawing, c("circle"), "", Item.Circle);
      this.items.wall = entry(drawing, c("wall"), "", Item.Wall);
      this.items.gotitle.classList.add("disabled");
      for (const k of ["shadow", "circle", "wall"]) this.items[k].classList.add("checked");
    }

    open(m) {
      if (this.openMenu) this.openMenu.classList.remove("open");
      if (!this.openMenu) this.releaseAll();  // the menu takes the keyboard from here on
      this.openMenu = m;
      m.classList.add("open");
      this.highlightItem(-1);
      this.hold(true);
    }

    closeMenu() {
      if (!this.openMenu) return;
      this.highlightItem(-1);
      this.openMenu.classList.remove("open");
      this.openMenu = null;
      this.hold(false);
    }

    // Arrows, Enter and Esc work the menus once F10 or Alt has opened them.
    menuKey(e) {
      const menus = [...this.bar.querySelectorAll(".menu")];
      const items = [...this.openMenu.querySelectorAll(".item")];
      const step = (from, by) => {
        for (let i = 1; i <= items.length; ++i) {
          const k = (from + by * i + items.length * 2) % items.length;
          if (!items[k].classList.contains("disabled")) return k;
        }
        return -1;
      };
      switch (e.code) {
        case "ArrowLeft": case "ArrowRight": {
          const at = menus.indexOf(this.openMenu);
          this.open(menus[(at + (e.code === "ArrowLeft" ? menus.length - 1 : 1)) % menus.length]);
          break;
        }
        case "ArrowDown": this.highlightItem(step(this.highlight, 1)); break;
        case "ArrowUp": this.highlightItem(step(this.highlight < 0 ? 0 : this.highlight, -1)); break;
        case "Enter": case "NumpadEnter": case "Space":
          if (this.highlight >= 0) items[this.highlight].click();
          break;
        case "Escape": this.closeMenu(); break;
        default: return false;
      }
      return true;
    }

    highlightItem(index) {
      if (this.openMenu) this.openMenu.querySelectorAll(".item").forEach((li, i) => li.classList.toggle("highlight", i === index));
      this.highlight = index;
    }

    toggleMenus() {
      if (this.openMenu) this.closeMenu();
      else this.open(this.bar.querySelector(".menu"));
    }

    takesInput() { return this.openMenu === null && this.panel === null && this.run !== null; }

    push(kind, a, b) { if (this.run) this.run.push(kind, a, b); }

    // Letters by the label the keyboard's layout gives them, the other keys by position.
    gameKeyOf(e) { return this.bindings.gameKeyOf(e.code, e.key); }

    pageKeyOf(code, label) {
      if (label && label.length === 1 && KeyOfLetter[label.toLowerCase()] && /^Key[A-Z]$/.test(code))
        return KeyOfLetter[label.toLowerCase()];
      return KeyOfCode[code] || 0;
    }

    // The Keys dialog or the help over the page: the game stands until it closes.
    openPanel(Kind) {
      this.closeMenu();
      this.closePanel();
      this.releaseAll();
      this.panel = new Kind({ root: this.root, language: this.language, bindings: this.bindings,
        closePanel: () => this.closePanel(), kept: () => this.keepSettings(this.shownSwitches()) });
      this.hold(true);
    }

    closePanel() {
      if (!this.panel) return;
      this.panel.close();
      this.panel = null;
      this.hold(false);
    }

    shownSwitches() {
      const shown = {};
      for (const [name, field] of Switches) shown[name] = !!(this.menuBits & MenuBits[field]);
      return shown;
    }

    key(e, down) {
      if (this.theatre && this.theatreKey(e, down)) return;
      // Alt pressed and released alone opens the menus, as on a desktop.
      if (e.key === "Alt") {
        e.preventDefault();
        if (!down && this.altAlone) this.toggleMenus();
        this.altAlone = down && !e.repeat;
        return;
      }
      if (down) this.altAlone = false;
      if (down && !this.run && this.again && (e.code === "Enter" || e.code === "NumpadEnter")) {
        e.preventDefault();
        this.playAgain();
        return;
      }
      if (down && e.code === "F7") { e.preventDefault(); if (!e.repeat) this.menuClick(Item.Gotitle); return; }
      if (down && e.code === "KeyQ" && e.ctrlKey) { e.preventDefault(); if (!e.repeat) this.menuClick(Item.End); return; }
      if (down && e.code === "F11") { e.preventDefault(); if (!e.repeat) this.toggleFullscreen(); return; }
      if (down && e.code === "F10") { e.preventDefault(); if (!e.repeat) this.toggleMenus(); return; }
      // F1 is the game's help while the page has the focus, not the browser's.
      if (down && e.code === "F1") {
        e.preventDefault();
        if (e.repeat) return;
        if (this.panel instanceof KorrivanPanels.HelpPanel) this.closePanel(); else this.openPanel(KorrivanPanels.HelpPanel);
        return;
      }
      if (down && this.panel) {
        e.preventDefault();
        if (!e.repeat) this.panel.key(e);
        return;
      }
      if (down && this.openMenu && this.menuKey(e)) { e.preventDefault(); return; }
      if (down) {
        const vk = this.gameKeyOf(e);
        if (!vk) return;
        e.preventDefault();  // Space and the arrows must not scroll the page
        if (!e.repeat) this.pressGameKey(e.code, vk);
      } else if (this.releaseGameKey(e.code)) {
        e.preventDefault();
      }
    }

    // `source` (a key's place, or an on-screen button) presses the game's key `vk`; several
    // sources may hold one key, which goes up for the game when the last lets go.
    pressGameKey(source, vk) {
      if (!this.takesInput() || this.codeDown.has(source)) return;
      this.codeDown.set(source, vk);
      const n = this.vkDown.get(vk) || 0;
      this.vkDown.set(vk, n + 1);
      if (n === 0) this.push(Kind.KeyDown, vk);
    }

    // Releases always reach the game, menu or not, so no key stays down for it.
    releaseGameKey(source) {
      const vk = this.codeDown.get(source);
      if (vk === undefined) return false;
      this.codeDown.delete(source);
      const n = this.vkDown.get(vk) - 1;
      if (n > 0) this.vkDown.set(vk, n);
      else { this.vkDown.delete(vk); this.push(Kind.KeyUp, vk); }
      return true;
    }

    releaseAll() {
      for (const vk of this.vkDown.keys()) this.push(Kind.KeyUp, vk);
      this.vkDown.clear();
      this.codeDown.clear();
      const p = this.pads;
      for (let slot = 0; slot < 2; ++slot) {
        for (const b of p.held[slot]) this.push(Kind.PadUp, slot, b);
        p.held[slot].clear();
        // A stick that stays pushed counts again only once it has come back.
        p.stick[slot] = { left: false, right: false };
      }
    }

    toggleFullscreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (this.root.requestFullscreen) this.root.requestFullscreen().catch(() => {});
    }

    setHeld(slot, button, down) {
      const held = this.pads.held[slot];
      if (down === held.has(button) || (down && !this.takesInput())) return;
      if (down) held.add(button); else held.delete(button);
      this.push(down ? Kind.PadDown : Kind.PadUp, slot, button);
    }

    takeSlot(slot, index, pad) {
      const p = this.pads;
      p.owner[slot] = index;
      p.held[slot].clear();
      p.stick[slot] = { left: false, right: false };
      this.push(Kind.PadConnect, slot);
      this.tellPad("padJoined", slot, pad);
    }

    tellPad(caption, slot, pad) {
      const raw = pad && pad.mapping !== "standard" ? this.caption("padRaw") : "";
      this.notices.tell(this.caption(caption, slot + 1, pad ? pad.id : "") + raw, false);
    }

    // Read at every wait: pads come and go, buttons and the left stick change, as the
    // desktop's game controller events tell them.
    pollPads() {
      if (!navigator.getGamepads || this.run === null) return;
      const p = this.pads;
      const now = new Map();
      for (const gp of navigator.getGamepads()) if (gp && gp.connected) now.set(gp.index, gp);
      for (let slot = 0; slot < 2; ++slot) {
        const index = p.owner[slot];
        if (index === null || now.has(index)) continue;
        p.owner[slot] = null;
        p.held[slot].clear();
        this.push(Kind.PadDisconnect, slot);
        this.tellPad("padLeft", slot, null);
        p.waiting = p.waiting.filter((i) => now.has(i));
        if (p.waiting.length) { const next = p.waiting.shift(); this.takeSlot(slot, next, now.get(next)); }
      }
      p.waiting = p.waiting.filter((i) => now.has(i));
      for (const [index, gp] of now) {
        if (p.owner.includes(index) || p.waiting.includes(index)) continue;
        const free = p.owner.indexOf(null);
        if (free >= 0) this.takeSlot(free, index, gp);
        else { p.waiting.push(index); this.tellPad("padWaiting", 0, gp); }
      }
      for (let slot = 0; slot < 2; ++slot) {
        const gp = now.get(p.owner[slot]);
        if (!gp) continue;
        const standard = gp.mapping === "standard";
        for (const [i, button] of Object.entries(standard ? PadOfButton : PadOfRawButton)) {
          const b = gp.buttons[i];
          if (b) this.setHeld(slot, button, b.pressed);
        }
        if (!standard && gp.axes.length >= RawHatAxes + 2) {
          const [hx, hy] = [gp.axes[RawHatAxes], gp.axes[RawHatAxes + 1]];
          this.setHeld(slot, Pad.Left, hx < -HatPress);
          this.setHeld(slot, Pad.Right, hx > HatPress);
          this.setHeld(slot, Pad.Up, hy < -HatPress);
          this.setHeld(slot, Pad.Down, hy > HatPress);
        }
        const x = gp.axes.length ? gp.axes[0] : 0;
        const was = p.stick[slot];
        const left = was.left ? x < -StickRelease : x < -StickPress;
        const right = was.right ? x > StickRelease : x > StickPress;
        p.stick[slot] = { left, right };
        // Thrown across in one step, the side it left comes up first.
        if (was.left && !left) this.setHeld(slot, Pad.StickLeft, false);
        if (was.right && !right) this.setHeld(slot, Pad.StickRight, false);
        if (left && !was.left) this.setHeld(slot, Pad.StickLeft, true);
        if (right && !was.right) this.setHeld(slot, Pad.StickRight, true);
      }
    }
  }

  let loaded = null;
  let screen = null;
  let moduleMilliseconds = 0;  // time spent in the module, its pictures' hand-over included

  // Fetches a file whole, telling `progress` how many bytes arrive as they arrive.
  async function fetchBytes(url, progress) {
    const response = await fetch(url);
    if (!response.ok) throw new Error("cannot load " + url + ": " + response.status);
    if (!response.body) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader(), parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      length += value.length;
      if (progress) progress(value.length);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const p of parts) { bytes.set(p, at); at += p.length; }
    return bytes;
  }

  // The module and the fonts, fetched once per page.
  function load(base, progress) {
    if (!loaded) {
      loaded = Promise.all([fetchBytes(base + "korrivanround.wasm", progress).then((b) => WebAssembly.compile(b)),
        ...FontFiles.map((f) => fetchBytes(base + f.name, progress))]);
      loaded.catch(() => { loaded = null; });
    }
    return loaded;
  }

  // What the game says reading `bytes` as its high-score file (a headless game that only
  // starts): empty when it reads them without complaint.
  async function checkScores(bytes) {
    const [module, ...fonts] = await load("", null);
    const files = { "check.txt": new TextEncoder().encode("1 close\n"), "import.hsc": bytes };
    const args = ["--headless", "--script", "check.txt", "--scores", "import.hsc"];
    FontFiles.forEach((f, i) => { files["fonts/" + f.name] = fonts[i]; args.push(f.option, "fonts/" + f.name); });
    const result = await new Run(module, { args, files }, null).start();
    if (result.code !== 0) return result.stderr.trim() || "exit code " + result.code;
    return result.stderr.trim().replace(/^korrivanround: /gm, "");
  }

  // Runs the game once. options: script (its text), headless (a virtual clock, as the
  // desktop's --headless), seed, watch (false: no canvas, menus or keys), keepScores
  // (false: the high-score file lives in memory only). Resolves when the game ends, with
  // its exit code, what it printed and the files it wrote (e.g. the state dumps).
  async function start(options) {
    options = options || {};
    const base = options.base || "";
    const watch = options.watch !== false;
    if (watch && !screen) screen = new Screen(document.querySelector(".korrivanround"));
    const [module, ...fonts] = await load(base, watch ? (n) => screen.loadingProgress(n) : null);
    const files = {}, args = [];
    FontFiles.forEach((f, i) => {
      files["fonts/" + f.name] = fonts[i];
      args.push(f.option, "fonts/" + f.name);
    });
    if (options.script !== undefined && options.script !== null) {
      // Messages about the script name it as the player gave it (its URL) where they can.
      const named = options.scriptName && MemoryFiles.normalise(options.scriptName);
      const name = named || "script.txt";
      files[name] = new TextEncoder().encode(options.script);
      args.push("--script", named ? options.scriptName : name);
    }
    if (options.replay) {
      files[options.replayName] = options.replay;
      args.push("--replay", options.replayName);
    }
    if (options.headless) args.push("--headless");
    if (options.seed !== undefined && options.seed !== null) args.push("--seed", String(options.seed));
    const run = new Run(module, { args, files, persist: options.keepScores === false ? null : ScoresFile },
      watch ? screen : null);
    const fresh = { ...options, script: null, scriptName: null, headless: false, replay: null, replayName: null };
    const replaying = (options.script !== undefined && options.script !== null) || !!options.replay;
    if (watch) screen.attach(run, replaying, () => start(fresh));
    return run.start();
  }

  // A recording in the theatre (the bytes of its file, `name` among the module's files).
  function startReplay(name, bytes) { return start({ replay: bytes, replayName: name }); }

  // For measuring: when the first picture was shown (milliseconds since the page's start),
  // and, once asked for, when each picture after it was.
  function firstFrameTime() { return screen ? screen.firstFrame : null; }
  function recordPresents() {
    if (!screen) return null;
    screen.presents = [];
    return screen.presents;
  }
  function presentTimes() { return screen && screen.presents ? screen.presents.slice() : []; }

  window.KorrivanRound = { start, startReplay, firstFrameTime, recordPresents, presentTimes, moduleTime: () => moduleMilliseconds };
})();
