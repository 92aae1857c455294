// ponzo online's figures, measured in one run in Debian's Chromium (headless, software
// rendering, device scale factor 1), each beside what it is judged against:
//   1. painting both stimuli in WebAssembly against the same functions native
//      (web_paint_bench, built from the same sources in the Release build);
//   2. against the same figures drawn with canvas 2D calls as a jsPsych user writes
//      them: the time, and the pixels that differ from ponzo-render's raster;
//   3. key press (Input.dispatchKeyEvent) to the frame that shows the repainted bar;
//   4. the gzipped sizes of the module and the plugin;
//   5. page load to the first frame with the stimuli, in the example experiment.
// Rounds of the native and the browser figures alternate, so that a change in the
// machine's load falls on both.
//
//   node web/bench/bench.mjs BUILD_DIR
// BUILD_DIR: a build with src/cli/ponzo-render and bench/web_paint_bench
// (scripts/bench.sh builds both); web/ built by scripts/build-web.sh.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import zlib from "node:zlib";

import { bmpPixels, launch, serve, webRoot } from "../test/browser.js";

const build = path.resolve(process.argv[2] ?? path.join(webRoot, "..", "build-bench"));
const nativeProgram = path.join(build, "bench", "web_paint_bench");
const renderProgram = path.join(build, "src", "cli", "ponzo-render");
for (const program of [nativeProgram, renderProgram]) {
  if (!fs.existsSync(program)) {
    console.error(`bench.mjs: no ${program}; build it first (cmake --build ${build} --target ${path.basename(program)})`);
    process.exit(2);
  }
}

const ROUNDS = 15;     // painting: rounds of each figure, the median taken
const PAINTINGS = 200; // paintings of both stimuli in a round
const PRESSES = 300;   // key presses
const LOADS = 11;      // page loads
const FRAME_MS = 1000 / 60;
const QUICK_LOOK = "/example/?quick=1&participant=B&seed=1";

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => {
  const s = sorted(values);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
// Nearest rank: the smallest value with at least p of all at or below it.
const percentile = (values, p) => sorted(values)[Math.max(0, Math.ceil(p * values.length) - 1)];
const loadAverage = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(", ");
const gzipped = (bytes) => zlib.gzipSync(bytes, { level: 9 }).length;
const probeSource = fs.readFileSync(path.join(webRoot, "bench", "probe.js"), "utf8");

/** Pixels of a canvas's RGBA that differ from a BMP's rows (bottom row first, BGR). */
function differing(rgba, bmp) {
  let n = 0;
  for (let y = 0; y < 400; y++) {
    for (let x = 0; x < 400; x++) {
      const b = ((399 - y) * 400 + x) * 3;
      const q = (y * 400 + x) * 4;
      if (bmp[b] !== rgba[q + 2] || bmp[b + 1] !== rgba[q + 1] || bmp[b + 2] !== rgba[q]) n++;
    }
  }
  return n;
}

/** ponzo-render's pictures for the start-up parameters, and its test picture with the outline. */
function gdiRasters() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-bench-"));
  try {
    const file = (name) => path.join(folder, name);
    execFileSync(renderProgram, ["--test", file("discs.bmp"), "--comparison", file("comparison.bmp")]);
    execFileSync(renderProgram, ["--test", file("outline.bmp"), "--kind=1"]);
    return { discs: bmpPixels(file("discs.bmp")), outline: bmpPixels(file("outline.bmp")), comparison: bmpPixels(file("comparison.bmp")) };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`bench.mjs: ${what} took over ${ms} ms`)), ms); });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

async function probedPage(context, url) {
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.evaluateOnNewDocument(probeSource);
  await page.goto(url);
  await page.waitForFunction(() => window.ponzoProbe?.firstStimulus, { timeout: 30000 });
  return page;
}

// 1 and 2: painting, native and in the browser, round by round.
async function paintFigures(page) {
  const native = { plugin: [], exports: [], painters: [] };
  const browser = { exports: [], painters: [], plugin: [], onCanvas: [], canvas2d: [] };
  // A quarter round of each first, as web_paint_bench does: the module's code is
  // compiled again, optimised, once it has run a while.
  await page.evaluate(async (n) => {
    const b = window.ponzoBench;
    await b.exports(n);
    await b.painters(n);
    b.plugin(n);
    b.onCanvas(n);
    b.canvas2d(n);
  }, PAINTINGS / 4);
  for (let r = 0; r < ROUNDS; r++) {
    const line = execFileSync(nativeProgram, [String(PAINTINGS), "1"], { encoding: "utf8" });
    const m = /plugin ([\d.]+) exports ([\d.]+) painters ([\d.]+)/.exec(line);
    native.plugin.push(Number(m[1]));
    native.exports.push(Number(m[2]));
    native.painters.push(Number(m[3]));
    const round = await page.evaluate(async (n) => {
      const b = window.ponzoBench;
      return { exports: await b.exports(n), painters: await b.painters(n), plugin: b.plugin(n), onCanvas: b.onCanvas(n), canvas2d: b.canvas2d(n) };
    }, PAINTINGS);
    for (const key of Object.keys(browser)) browser[key].push(round[key]);
  }
  const medians = (o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, median(v)]));
  return { native: medians(native), browser: medians(browser) };
}

async function pixelFigures(page) {
  const gdi = gdiRasters();
  const drawn = await page.evaluate(() => window.ponzoBench.canvas2dPixels());
  const ours = await page.evaluate(() => {
    const core = jsPsychPonzo.core;
    return {
      discs: Array.from(core.paintTest({})),
      outline: Array.from(core.paintTest({ kind: "1" })),
      comparison: Array.from(core.paintComparison({}, 100, 100)),
    };
  });
  const count = (pixels) => Object.fromEntries(Object.keys(gdi).map((k) => [k, differing(pixels[k], gdi[k])]));
  return { canvas2d: count(drawn), ponzo: count(ours) };
}

// 3: real key events through the DevTools protocol, at random moments within a frame.
async function keyFigures(page) {
  await page.bringToFront();
  const cdp = await page.createCDPSession();
  const codes = { ArrowUp: 38, ArrowDown: 40 };
  for (let k = 0; k < PRESSES; k++) {
    const key = k % 2 ? "ArrowDown" : "ArrowUp";
    const event = { key, code: key, windowsVirtualKeyCode: codes[key], nativeVirtualKeyCode: codes[key] };
    await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...event });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...event });
    await withTimeout(page.evaluate((n) => window.ponzoProbe.keysShown(n), k + 1), 5000, `key press ${k + 1}`);
    await sleep(Math.random() * FRAME_MS * 1.5);
  }
  await cdp.detach();
  const { keys, frameIntervals } = await page.evaluate(() => window.ponzoProbe);
  return {
    toFrame: keys.map((p) => p.frame - p.event),
    toPainted: keys.map((p) => p.painted - p.event),
    handler: keys.map((p) => p.repainted - p.handled),
    frameInterval: median(frameIntervals),
  };
}

// 4: what a host serves. The script-tag bundle carries the module inside it as the
// text of one string, a character per byte (build.mjs); the plugin's own code is that
// bundle less the string.
function moduleTextIn(bundleText) {
  const start = bundleText.indexOf("Uint8Array.from(") + "Uint8Array.from(".length;
  const quote = bundleText[start];
  let end = start + 1;
  while (end < bundleText.length && bundleText[end] !== quote) end += bundleText[end] === "\\" ? 2 : 1;
  return bundleText.slice(start, end + 1);
}

// The adjustment's bundle (its module without forced choice), or with choice the
// bundle that runs both.
function sizeFigures(choice = false) {
  const moduleName = choice ? "ponzo.wasm" : "ponzo-adjustment.wasm";
  const bundleName = choice ? "index.browser.choice.min.js" : "index.browser.min.js";
  const wasm = fs.readFileSync(path.join(webRoot, "build", moduleName));
  const bundleText = fs.readFileSync(path.join(webRoot, "dist", bundleName), "utf8");
  const moduleText = moduleTextIn(bundleText);
  // The string read as the page reads it must be the module, byte for byte.
  const held = Uint8Array.from(new Function(`return ${moduleText}`)(), (c) => c.charCodeAt(0));
  if (!Buffer.from(held).equals(wasm)) throw new Error(`bench.mjs: dist/${bundleName} does not hold build/${moduleName}; run scripts/build-web.sh`);
  return {
    wasm: gzipped(wasm),
    wasmRaw: wasm.length,
    code: gzipped(Buffer.from(bundleText.replace(moduleText, ""))),
    bundle: gzipped(Buffer.from(bundleText)),
    bundleRaw: Buffer.byteLength(bundleText),
  };
}

// 5: a fresh profile-less context each time, so the session starts anew (no stored rows).
async function loadFigures(browser, server) {
  const times = [];
  for (let k = 0; k < LOADS; k++) {
    const context = await browser.createBrowserContext();
    try {
      const page = await probedPage(context, server.url + QUICK_LOOK);
      times.push(await page.evaluate(() => window.ponzoProbe.firstStimulus));
    } finally {
      await context.close();
    }
  }
  return times;
}

const loadBefore = loadAverage();
const server = await serve();
const chromium = await launch(["--force-device-scale-factor=1"]);
let figures;
try {
  const page = await probedPage(chromium.browser, `${server.url}/bench/page.html`);
  const paint = await paintFigures(page);
  const pixels = await pixelFigures(page);
  const keys = await keyFigures(page);
  await page.close();
  const loads = await loadFigures(chromium.browser, server);
  figures = { version: await chromium.browser.version(), paint, pixels, keys, sizes: sizeFigures(), loads };
} finally {
  await chromium.close();
  server.close();
}
const loadAfter = loadAverage();

const { paint, pixels, keys, sizes, loads } = figures;
const us = (v) => `${v.toFixed(1)} µs`;
const ms = (v) => `${v.toFixed(1)} ms`;
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const ratio = (v) => `${v.toFixed(2)} ×`;
const rows = [];
const row = (figure, value, target = "", holds = null) => rows.push([figure, value, target, holds === null ? "" : holds ? "pass" : "FAIL"]);

const pluginRatio = paint.browser.plugin / paint.native.plugin;
const exportsRatio = paint.browser.exports / paint.native.exports;
row("paint both stimuli as the trial does (core.js into ImageData), WebAssembly", us(paint.browser.plugin));
row("  the same, native (web_paint_bench)", us(paint.native.plugin));
row("  WebAssembly ÷ native", ratio(pluginRatio), "≤ 2 ×", pluginRatio <= 2);
row("paint both stimuli, the module's painting exports alone (fresh raster, changed rows to RGBA), WebAssembly", us(paint.browser.exports));
row("  the same, native", us(paint.native.exports));
row("  WebAssembly ÷ native", ratio(exportsRatio), "≤ 2 ×", exportsRatio <= 2);
const paintersRatio = paint.browser.painters / paint.native.painters;
row("paint both stimuli, the desktop's painting alone in place (no RGBA), WebAssembly", us(paint.browser.painters));
row("  the same, native", us(paint.native.painters));
row("  WebAssembly ÷ native", ratio(paintersRatio), "≤ 2 ×", paintersRatio <= 2);
row("both stimuli onto two canvases (ponzo: painting, putImageData)", us(paint.browser.onCanvas));
row("both figures drawn with canvas 2D calls (arc, fill, fillRect)", us(paint.browser.canvas2d));
row("  canvas 2D ÷ ponzo", ratio(paint.browser.canvas2d / paint.browser.onCanvas));
for (const [name, what] of [["discs", "test, notched discs"], ["outline", "test, outline (kind 1)"], ["comparison", "comparison"]]) {
  row(`pixels differing from ponzo-render's, ${what}: canvas 2D`, `${pixels.canvas2d[name]} of 160000`);
  row(`  the same, ponzo's WebAssembly`, `${pixels.ponzo[name]} of 160000`, "0", pixels.ponzo[name] === 0);
}
const p95 = percentile(keys.toFrame, 0.95);
row(`key press to the next animation frame after the repaint, 95th percentile (${keys.toFrame.length} presses)`, ms(p95), "< 16.7 ms", p95 < FRAME_MS);
row("  median; the slowest", `${ms(median(keys.toFrame))}; ${ms(Math.max(...keys.toFrame))}`);
row("key press to the end of that frame's main-thread work, 95th percentile", ms(percentile(keys.toPainted, 0.95)));
row("  key handler with the repaint, median", ms(median(keys.handler)));
row("  frame interval, median", ms(keys.frameInterval));
const apart = sizes.wasm + sizes.code;
row("gzipped: ponzo-adjustment.wasm", `${kb(sizes.wasm)} (${kb(sizes.wasmRaw)} raw)`);
row("gzipped: the plugin's code without the module", kb(sizes.code));
row("  together, served as two files", kb(apart), "≤ 64 KB", apart <= 64 * 1024);
row("gzipped: index.browser.min.js as shipped (module inside as a string)", `${kb(sizes.bundle)} (${kb(sizes.bundleRaw)} raw)`, "≤ 64 KB", sizes.bundle <= 64 * 1024);
const choiceSizes = sizeFigures(true);
row("gzipped: index.browser.choice.min.js, with forced choice", `${kb(choiceSizes.bundle)} (${kb(choiceSizes.bundleRaw)} raw)`);
const painted = loads.map((t) => t.painted);
row(`page load to the end of the first frame with the stimuli, median of ${LOADS} (${QUICK_LOOK})`, ms(median(painted)));
row("  fastest, slowest", `${ms(Math.min(...painted))}, ${ms(Math.max(...painted))}`);
row("  page load to the layout that shows them, median", ms(median(loads.map((t) => t.shown))));

console.log(`ponzo online: ${figures.version}, headless, software rendering, device scale factor 1`);
console.log(`Load average (1, 5, 15 min) on ${os.cpus().length} cores: ${loadBefore} before, ${loadAfter} after`);
console.log(`Painting: medians of ${ROUNDS} rounds of ${PAINTINGS} pairs each, native and browser rounds alternating; gzip -9`);
const widths = [0, 1, 2, 3].map((c) => Math.max(...rows.map((r) => r[c].length), ["figure", "value", "target", "holds"][c].length));
const line = (cells) => `| ${cells.map((cell, c) => (c === 1 ? cell.padStart(widths[c]) : cell.padEnd(widths[c]))).join(" | ")} |`;
console.log(line(["figure", "value", "target", "holds"]));
console.log(`|${widths.map((w, c) => (c === 1 ? "-".repeat(w + 1) + ":" : "-".repeat(w + 2))).join("|")}|`);
for (const r of rows) console.log(line(r));
