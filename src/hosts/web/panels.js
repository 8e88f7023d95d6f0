// The page's own windows over its menus: the Keys dialog (キー設定…), whose bindings are
// kept with the settings, and the help (F1). While one is open it holds the game and takes
// the keyboard, as an open menu does. host.js makes them (KorrivanPanels.*).
"use strict";

(function () {
  // The captions the desktop's menus, dialogs and notices share (the module's table, which
  // scripts/web writes into the page), by their Japanese: [日本語, English]. A caption of the
  // page's own is its own pair.
  const sharedRows = new Map();
  try {
    for (const row of JSON.parse(document.getElementById("korrivanround-captions").textContent))
      if (!sharedRows.has(row[0])) sharedRows.set(row[0], row);
  } catch (e) { /* a page built without them speaks Japanese */ }
  const shared = (japanese) => sharedRows.get(japanese) || [japanese, japanese];

  // The game keys a player may bind, named as the desktop's settings lines name them.
  // [name, the game's key (platform.h's numbers), its caption]
  const Bindable = [
    ["p1.left", 90, shared("プレイヤー1 左")], ["p1.right", 67, shared("プレイヤー1 右")],
    ["p1.jump", 88, shared("プレイヤー1 第3キー")], ["p2.left", 190, shared("プレイヤー2 左")],
    ["p2.right", 226, shared("プレイヤー2 右")], ["p2.jump", 191, shared("プレイヤー2 第3キー")],
    ["menu.up", 38, shared("メニュー 上")], ["menu.down", 40, shared("メニュー 下")],
    ["menu.left", 37, shared("メニュー 左")], ["menu.right", 39, shared("メニュー 右")],
    ["menu.choose", 32, shared("決定")], ["menu.back", 16, shared("戻る")],
    ["menu.opponent", 13, shared("Man vs Com / Man vs Man")], ["pause", 27, shared("ポーズ")],
  ];
  // A player may list this many keys for one game key.
  const MostKeysPerGameKey = 4;

  const Captions = {
    keysTitle: shared("キー設定"), change: shared("変更"), byDefault: shared("初期値"),
    pressKey: shared("キーを押してください (Esc: そのまま)"), none: shared("(なし)"),
    // {1} the game key that had the key, {2} the key, {3} what it has now
    swapped: shared("{1} は {2} でした。入れ替えて {1} は {3} になりました"), close: shared("閉じる"),
    helpTitle: shared("ヘルプ (どのキーでも閉じます)"),
    helpShortcuts: shared("F7 タイトル、Ctrl+Q 終了、F10 か Alt でメニュー、F11 全画面、F1 ヘルプ"),
    key: ["キー", "Keys"], pad: shared("パッド"), inMatch: shared("対戦中"), onMenus: shared("メニュー"),
    dpad: shared("十字キー、左スティック"), south: shared("下のボタン (A)"), east: shared("右のボタン (B)"),
    back: shared("Back / Select"), shoulders: shared("L / R ボタン"), start: shared("Start"), leftRight: shared("左、右"),
    thirdKey: shared("第3キー"), arrows: shared("矢印キー"), pause: shared("ポーズ"),
  };

  // A key's place (KeyboardEvent.code) as the player reads it.
  function keyLabel(code) {
    const named = { ArrowLeft: "←", ArrowRight: "→", ArrowUp: "↑", ArrowDown: "↓", Space: "Space", Escape: "Esc",
      ShiftLeft: "Shift", ShiftRight: "Right Shift", Enter: "Enter", NumpadEnter: "Keypad Enter", Period: ".",
      Slash: "/", Quote: "'", IntlRo: "\\ (JIS)", IntlBackslash: "\\ (ISO)", Comma: ",", Semicolon: ";",
      BracketLeft: "[", BracketRight: "]", Backslash: "\\", Minus: "-", Equal: "=", Backquote: "`" };
    if (named[code]) return named[code];
    return code.replace(/^Key/, "").replace(/^Digit/, "").replace(/^Numpad/, "Keypad ");
  }

  // The player's bindings over the page's own keys: a game key the player bound answers only
  // to the keys listed for it; the others keep the page's.
  class KeyBindings {
    // `defaults(code, label)`: the page's game key for a key, or 0; `defaultCodes[vk]`: the
    // places the page gives a game key, as the dialog shows them.
    constructor(defaults, defaultCodes) {
      this.defaults = defaults;
      this.defaultCodes = defaultCodes;
      this.custom = new Map();  // game key -> [codes]
    }
    gameKeyOf(code, label) {
      for (const [vk, codes] of this.custom) if (codes.includes(code)) return vk;
      const vk = this.defaults(code, label);
      return vk && !this.custom.has(vk) ? vk : 0;
    }
    codesOf(vk) { return this.custom.has(vk) ? this.custom.get(vk) : this.defaultCodes[vk] || []; }
    // Binds `code` alone to `vk`; a game key that had it takes vk's keys instead. Answers it.
    bind(vk, code, label) {
      const other = this.gameKeyOf(code, label);
      const had = this.codesOf(vk).filter((c) => c !== code);
      if (other && other !== vk) this.custom.set(other, had.length ? had : []);
      this.custom.set(vk, [code]);
      return other && other !== vk ? other : 0;
    }
    reset(vk) { this.custom.delete(vk); }
    // The settings lines: `key.p1.left = KeyA, KeyQ`, only for the keys the player bound.
    lines() {
      return Bindable.filter(([, vk]) => this.custom.has(vk))
        .map(([name, vk]) => `key.${name} = ${this.custom.get(vk).join(", ")}\n`).join("");
    }
    // A settings line; false when it is none of these.
    read(name, value) {
      const row = Bindable.find(([n]) => "key." + n === name);
      if (!row) return false;
      const codes = value.split(",").map((c) => c.trim()).filter(Boolean);
      if (codes.length > MostKeysPerGameKey || !codes.every((c) => /^[A-Za-z0-9]{1,24}$/.test(c))) return false;
      this.custom.set(row[1], codes);
      return true;
    }
  }

  // A window over the page, closed by its host.
  function panel(host, className, title) {
    const box = document.createElement("div");
    box.className = "panel " + className;
    box.setAttribute("role", "dialog");
    const h = document.createElement("h2");
    h.textContent = title;
    box.appendChild(h);
    host.root.appendChild(box);
    return box;
  }

  // `host`: { root, language (0 日本語, 1 English), bindings, hold(on), kept(), told(text) }.
  class KeysDialog {
    constructor(host) {
      this.host = host;
      this.waiting = null;  // the row whose new key is awaited
      const c = (name) => Captions[name][host.language];
      this.box = panel(host, "keys", c("keysTitle"));
      const table = document.createElement("table");
      this.rows = new Map();
      for (const [name, vk, caption] of Bindable) {
        const tr = document.createElement("tr");
        tr.dataset.key = name;
        tr.innerHTML = "<th></th><td class=\"bound\"></td><td><button type=\"button\" class=\"change\"></button></td>" +
          "<td><button type=\"button\" class=\"default\"></button></td>";
        tr.querySelector("th").textContent = caption[host.language];
        tr.querySelector(".change").textContent = c("change");
        tr.querySelector(".default").textContent = c("byDefault");
        tr.querySelector(".change").addEventListener("click", () => this.await(vk));
        tr.querySelector(".default").addEventListener("click", () => { host.bindings.reset(vk); host.kept(); this.show(); });
        table.appendChild(tr);
        this.rows.set(vk, tr);
      }
      this.box.appendChild(table);
      this.said = document.createElement("p");
      this.said.className = "said";
      this.box.appendChild(this.said);
      const close = document.createElement("button");
      close.type = "button";
      close.className = "close";
      close.textContent = c("close");
      close.addEventListener("click", () => host.closePanel());
      this.box.appendChild(close);
      this.show();
    }
    show() {
      const c = (name) => Captions[name][this.host.language];
      for (const [vk, tr] of this.rows) {
        const codes = this.host.bindings.codesOf(vk);
        tr.querySelector(".bound").textContent = this.waiting === vk ? c("pressKey")
          : codes.length ? codes.map(keyLabel).join(", ") : c("none");
      }
    }
    await(vk) { this.waiting = vk; this.said.textContent = ""; this.show(); }
    // The page's keys while the dialog is open: a new key for the row awaited, Esc keeps it.
    key(e) {
      if (this.waiting === null) {
        if (e.code === "Escape") this.host.closePanel();
        return;
      }
      const vk = this.waiting;
      this.waiting = null;
      if (e.code !== "Escape") {
        const other = this.host.bindings.bind(vk, e.code, e.key);
        this.host.kept();
        const captionOf = (k) => Bindable.find((b) => b[1] === k)[2][this.host.language];
        if (other) {
          const keys = this.host.bindings.codesOf(other).map(keyLabel).join(", ") || Captions.none[this.host.language];
          const parts = [captionOf(other), keyLabel(e.code), keys];
          this.said.textContent = Captions.swapped[this.host.language].replace(/\{(\d)\}/g, (m, n) => parts[n - 1]);
        }
      }
      this.show();
    }
    close() { this.box.remove(); }
  }

  // The keys of both players and of the menus as bound now, the pads, and the shortcuts.
  class HelpPanel {
    constructor(host) {
      this.host = host;
      const c = (name) => Captions[name][host.language];
      this.box = panel(host, "help", c("helpTitle"));
      const table = document.createElement("table");
      const row = (cells, head) => {
        const tr = document.createElement("tr");
        for (const text of cells) {
          const cell = document.createElement(head ? "th" : "td");
          cell.textContent = text;
          tr.appendChild(cell);
        }
        table.appendChild(tr);
      };
      row(["", c("key")], true);
      for (const [, vk, caption] of Bindable)
        row([caption[host.language], host.bindings.codesOf(vk).map(keyLabel).join(", ") || c("none")]);
      row([c("pad"), c("inMatch"), c("onMenus")], true);
      row([c("dpad"), c("leftRight"), c("arrows")]);
      row([c("south"), c("thirdKey"), "Space"]);
      row([c("east"), "", "Shift"]);
      row([c("back"), "", "Enter"]);
      row([c("shoulders"), "", "Z / C"]);
      row([c("start"), c("pause"), ""]);
      this.box.appendChild(table);
      const p = document.createElement("p");
      p.textContent = c("helpShortcuts");
      this.box.appendChild(p);
      this.box.addEventListener("pointerdown", () => host.closePanel());
    }
    key() { this.host.closePanel(); }
    close() { this.box.remove(); }
  }

  window.KorrivanPanels = { KeyBindings, KeysDialog, HelpPanel, Bindable, shared };
})();
