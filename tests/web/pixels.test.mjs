// The module's pixel code, built with WebAssembly's 128-bit SIMD, against the plain
// definitions of its blends and passes (pixel_check.cpp), under node's WASI.
// usage: node --test pixels.test.mjs   (KORRIVAN_WASM_BUILD: build-wasm/)
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { WASI } from "node:wasi";

test("the module's glyph blends and picture passes give the plain definitions' pixels", async () => {
  const file = path.join(process.env.KORRIVAN_WASM_BUILD || "", "korrivan_pixel_check.wasm");
  assert.ok(fs.existsSync(file), "KORRIVAN_WASM_BUILD names build-wasm/ with korrivan_pixel_check.wasm");
  const module = await WebAssembly.compile(fs.readFileSync(file));
  assert.ok(WebAssembly.Module.imports(module).every((i) => i.module === "wasi_snapshot_preview1"));
  const out = path.join(path.dirname(file), "pixel_check.txt");
  const fd = fs.openSync(out, "w");
  try {
    const wasi = new WASI({ version: "preview1", args: ["pixel_check"], stdout: fd, returnOnExit: true });
    const code = wasi.start(await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport }));
    assert.equal(code, 0, fs.readFileSync(out, "utf8"));
  } finally {
    fs.closeSync(fd);
  }
});
