// Prints the texts the module's pictures can show (its --texts), for cutting the fonts to
// them, or with --captions the captions the hosts share: the module runs under node's WASI
// with the page's own imports answering nothing.
// usage: node game_texts.mjs korrivanround.wasm [--captions]
import fs from "node:fs";
import { WASI } from "node:wasi";

const module = await WebAssembly.compile(fs.readFileSync(process.argv[2]));
const wasi = new WASI({ version: "preview1", args: ["korrivanround", process.argv[3] === "--captions" ? "--captions" : "--texts"], returnOnExit: true });
const page = {};
for (const i of WebAssembly.Module.imports(module)) if (i.module === "korrivan") page[i.name] = () => 0;
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport, korrivan: page });
const code = wasi.start(instance);
if (code !== 0) {
  console.error(`game_texts.mjs: the module's --texts ended with ${code}`);
  process.exit(1);
}
