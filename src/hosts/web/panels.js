// The page's own windows over its menus: the Keys dialog (キー設定…), whose bindings are
// kept with the settings, and the help (F1). While one is open it holds the game and takes
// the keyboard, as an open menu does. host.js makes them (KorrivanPanels.*).
"use strict";

(function () {
  // The game keys a player may bind, named as the desktop's settings lines name them.
  // [name, the game's key (platform.h's numbers), caption in 日本語 and English]
  const Bindable = [
    ["p1.left", 90, "プレイヤー1 左", "Player 1 left"], ["p1.right", 67, "プレイヤー1 右", "Player 1 right"],
    ["p1.jump", 88, "プレイヤー1 第3キー", "Player 1 third key"], ["p2.left", 190, "プレイヤー2 左", "Player 2 left"],
    ["p2.right", 226, "プレイヤー2 右", "Player 2 right"], ["p2.jump", 191, "プレイヤー2 第3キー", "Player 2 third key"],
    ["menu.up", 38, "メニュー 上", "Menus up"], ["menu.down", 40, "メニュー 下", "Menus down"],
    ["menu.left", 37, "メニュー 左", "Menus left"], ["menu.right", 39, "メニュー 右", "Menus right"],
    ["menu.choose", 32, "決定", "Choose"], ["menu.back", 16, "戻る", "Back"],
    ["menu.opponent", 13, "Man vs Com / Man vs Man", "Man vs Com / Man vs Man"], ["pause", 27, "ポーズ", "Pause"],
  ];
  // A player may list this many keys for one game key.
  const MostKeysPerGameKey = 4;

  const Captions = {
    keysTitle: ["キー設定", "Keys"], change: ["変更", "Change"], byDefault: ["初期値", "Default"],
    pressKey: ["キーを押してください (Esc: そのまま)", "press a key (Esc: keep)"], none: ["(なし)", "(none)"],
    swapped: ["{1} は {2} でした。入れ替えて {2} は {3} になりました", "{1} was {2}'s: the two swapped, and {2} now has {3}"],
    close: ["閉じる", "Close"],
    helpTitle: ["ヘルプ (どのキーでも閉じます)", "Help (any key closes it)"],
    helpShortcuts: ["F7 タイトル、Ctrl+Q 終了、F10 か Alt でメニュー、F11 全画面、F1 ヘルプ",
      "F7 title, Ctrl+Q quit, F10 or Alt menus, F11 fullscreen, F1 help"],
    key: ["キー", "Keys"], pad: ["パッド", "Pad"], inMatch: ["対戦中", "In a match"], onMenus: ["メニュー", "On the menus"],
    dpad: ["十字キー、左スティック", "d-pad, left stick"], south: ["下のボタン (A)", "south button (A)"],
    east: ["右のボタン (B)", "east button (B)"], shoulders: ["L / R ボタン", "shoulders"],
    leftRight: ["左、右", "left, right"], thirdKey: ["第3キー", "third key"], arrows: ["矢印キー", "arrows"],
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
      for (const [name, vk, ja, en] of Bindable) {
        const tr = document.createElement("tr");
        tr.dataset.key = name;
        tr.innerHTML = "<th></th><td class=\"bound\"></td><td><button type=\"button\" class=\"change\"></button></td>" +
          "<td><button type=\"button\" class=\"default\"></button></td>";
        tr.querySelector("th").textContent = host.language ? en : ja;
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
        const captionOf = (k) => { const row = Bindable.find((b) => b[1] === k); return this.host.language ? row[3] : row[2]; };
        if (other) {
          const keys = this.host.bindings.codesOf(other).map(keyLabel).join(", ") || Captions.none[this.host.language];
          this.said.textContent = Captions.swapped[this.host.language].replace("{1}", keyLabel(e.code))
            .replace(/\{2\}/g, captionOf(other)).replace("{3}", keys);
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
      for (const [, vk, ja, en] of Bindable)
        row([host.language ? en : ja, host.bindings.codesOf(vk).map(keyLabel).join(", ") || c("none")]);
      row([c("pad"), c("inMatch"), c("onMenus")], true);
      row([c("dpad"), c("leftRight"), c("arrows")]);
      row([c("south"), c("thirdKey"), "Space"]);
      row([c("east"), "", "Shift"]);
      row(["Back / Select", "", "Enter"]);
      row([c("shoulders"), "", "Z / C"]);
      row(["Start", Bindable[13][host.language ? 3 : 2], ""]);
      this.box.appendChild(table);
      const p = document.createElement("p");
      p.textContent = c("helpShortcuts");
      this.box.appendChild(p);
      this.box.addEventListener("pointerdown", () => host.closePanel());
    }
    key() { this.host.closePanel(); }
    close() { this.box.remove(); }
  }

  window.KorrivanPanels = { KeyBindings, KeysDialog, HelpPanel, Bindable };
})();
