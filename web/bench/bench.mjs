// ponzo online's figures, measured in one run in Debian's Chromium (headless, software
// rendering): painting both stimuli in WebAssembly against the same painting native
// (ponzo_bench of a Release build) and against the figures drawn with canvas 2D calls
// as a jsPsych user would write them (time, and pixels that differ from ponzo-render's
// raster); key press to the repainted frame; the gzipped sizes; page load to the first
// stimulus.  node bench/bench.mjs BUILD_DIR   (BUILD_DIR: a build with ponzo-render
// and, for the native figure, bench/ponzo_bench)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

import { bmpPixels, launch, serve, webRoot } from "../test/browser.js";

const build = path.resolve(process.argv[2] ?? path.join(webRoot, "..", "build"));
const REPEATS = 9;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const gz = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;

function nativePaint() {
  const program = path.join(build, "bench", "ponzo_bench");
  if (!fs.existsSync(program)) return null;
  const out = path.join(os.tmpdir(), `ponzo-web-bench-${process.pid}.json`);
  execFileSync(program, ["--benchmark_filter=^(test/startup_discs|comparison/startup)(/|$)",
    `--benchmark_repetitions=${REPEATS}`, `--benchmark_out=${out}`, "--benchmark_out_format=json"], { stdio: "ignore" });
  const medians = JSON.parse(fs.readFileSync(out, "utf8")).benchmarks.filter((b) => b.aggregate_name === "median");
  fs.rmSync(out, { force: true });
  const ns = (name) => {
    const b = medians.find((m) => m.run_name.startsWith(name));
    return b.cpu_time * { ns: 1, us: 1e3, ms: 1e6 }[b.time_unit];
  };
  return (ns("test/startup_discs") + ns("comparison/startup")) / 1000;
}

const server = await serve();
const chromium = await launch(["--force-device-scale-factor=1"]);
try {
  const page = await chromium.browser.newPage();
  await page.goto(`${server.url}/bench/page.html`);
  await page.waitForFunction(() => window.firstStimulusMs !== undefined);
  const firstStimulusMs = await page.evaluate(() => window.firstStimulusMs);

  // Both stimuli from the core, as the trial paints them: a fresh raster each, its
  // changed rows to RGBA, copied out; the comparison's upper bar steps each time.
  const wasmUs = await page.evaluate((repeats) => {
    const core = jsPsychPonzo.core;
    const fields = {};
    const test = new Uint8ClampedArray(640000), comparison = new Uint8ClampedArray(640000);
    const runs = [];
    for (let r = 0; r < repeats; r++) {
      const n = 200;
      const t0 = performance.now();
      for (let k = 0; k < n; k++) {
        core.paintTest(fields, test);
        core.paintComparison(fields, 100 + (k & 1), 100, comparison);
      }
      runs.push((performance.now() - t0) * 1000 / n);
    }
    return runs;
  }, REPEATS);
  // The painters alone, in place, as ponzo_bench measures them natively.
  const wasmInPlaceUs = await page.evaluate((repeats) => {
    const core = jsPsychPonzo.core;
    const runs = [];
    core.benchPaint({}, 100, 100, 50);
    for (let r = 0; r < repeats; r++) {
      const t0 = performance.now();
      core.benchPaint({}, 100, 100, 500);
      runs.push((performance.now() - t0) * 1000 / 500);
    }
    return runs;
  }, REPEATS);

  // The peer: the start-up figures as a canvas 2D programmer draws them.
  const peer = await page.evaluate((repeats) => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 400;
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    const draw = () => {
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, 400, 400);
      ctx.fillStyle = "#000";
      for (const [x, y] of [[200, 100], [100, 300], [300, 300]]) {
        ctx.beginPath();
        ctx.arc(x, y, 50, 0, 2 * Math.PI);
        ctx.fill();
      }
      ctx.fillStyle = "#fff";
      ctx.beginPath();
      ctx.moveTo(200, 100);
      ctx.lineTo(100, 300);
      ctx.lineTo(300, 300);
      ctx.closePath();
      ctx.fill();
      ctx.fillStyle = "#000";
      ctx.fillRect(150, 170, 100, 1);
      ctx.fillRect(150, 250, 100, 1);
    };
    const runs = [];
    for (let r = 0; r < repeats; r++) {
      const n = 200;
      const t0 = performance.now();
      // Read one pixel back each time, so the drawing is done, not only queued.
      for (let k = 0; k < n; k++) {
        draw();
        ctx.getImageData(0, 0, 1, 1);
      }
      runs.push((performance.now() - t0) * 1000 / n);
    }
    draw();
    return { runs, rgba: Array.from(ctx.getImageData(0, 0, 400, 400).data) };
  }, REPEATS);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-bench-"));
  execFileSync(path.join(build, "src", "cli", "ponzo-render"), ["--test", path.join(folder, "t.bmp")]);
  const want = bmpPixels(path.join(folder, "t.bmp"));
  fs.rmSync(folder, { recursive: true, force: true });
  let differ = 0;
  for (let y = 0; y < 400; y++)
    for (let x = 0; x < 400; x++) {
      const b = ((399 - y) * 400 + x) * 3, q = (y * 400 + x) * 4;
      if (want[b] !== peer.rgba[q + 2] || want[b + 1] !== peer.rgba[q + 1] || want[b + 2] !== peer.rgba[q]) differ++;
    }

  // Key press to the frame that shows the repainted comparison: from the key event's
  // time stamp to the animation frame after it, which paints the new pixels.
  await page.evaluate(() => {
    window.keyLatencies = [];
    document.addEventListener("keydown", (event) => {
      const t = event.timeStamp;
      requestAnimationFrame((frame) => window.keyLatencies.push(performance.now() - t));
    });
  });
  for (let k = 0; k < 100; k++) {
    await page.keyboard.press(k % 2 ? "ArrowDown" : "ArrowUp");
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  const latencies = await page.evaluate(() => window.keyLatencies);

  const native = nativePaint();
  const wasm = median(wasmUs);
  const fmt = (v, digits = 1) => v.toFixed(digits);
  console.log(`Chromium ${await chromium.browser.version()}, headless, software rendering, device scale factor 1`);
  console.log(`paint both stimuli, WebAssembly (fields in, RGBA out): ${fmt(wasm)} µs (median of ${REPEATS} runs of 200)`);
  const inPlace = median(wasmInPlaceUs);
  console.log(`paint both stimuli in place, WebAssembly painters alone: ${fmt(inPlace)} µs`);
  if (native !== null) console.log(`paint both stimuli in place, native (ponzo_bench): ${fmt(native)} µs; WebAssembly / native = ${fmt(inPlace / native, 2)}`);
  else console.log(`paint both stimuli, native: no ${path.join(build, "bench", "ponzo_bench")}`);
  console.log(`test figure with canvas 2D calls: ${fmt(median(peer.runs))} µs; ${differ} of 160000 pixels differ from ponzo-render's`);
  console.log(`key press to repainted frame: median ${fmt(median(latencies), 2)} ms, 95th percentile ${fmt(percentile(latencies, 0.95), 2)} ms (${latencies.length} presses)`);
  console.log(`gzipped: ponzo.wasm ${gz(path.join(webRoot, "build", "ponzo.wasm"))} bytes; plugin with it (index.browser.min.js) ${gz(path.join(webRoot, "dist", "index.browser.min.js"))} bytes`);
  console.log(`page load to the first stimulus frame: ${fmt(firstStimulusMs)} ms`);
} finally {
  await chromium.close();
  server.close();
}
