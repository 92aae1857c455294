// The painting figures of ponzo online's benchmark, run in the page by
// web/bench/bench.mjs. Each function paints both stimuli n times with the start-up
// parameters, the comparison's upper bar one pixel longer or shorter each time (as a
// key press does), and gives the microseconds per pair.
"use strict";

window.ponzoBench = (() => {
  const core = jsPsychPonzo.core;
  const SIZE = 400;
  const perPair = (n, paint) => {
    const t0 = performance.now();
    for (let k = 0; k < n; k++) paint(k);
    return ((performance.now() - t0) * 1000) / n;
  };

  // The module's painting exports alone, in an instance of ponzo.wasm of our own: the
  // field texts put in once, as web/bench/native_paint.cpp does natively.
  let instance = null;
  async function exportsReady() {
    if (instance) return instance.exports;
    const { instance: made } = await WebAssembly.instantiateStreaming(fetch("/build/ponzo.wasm"), {});
    made.exports._initialize();
    const encoder = new TextEncoder();
    for (const row of core.fieldParameters) {
      const bytes = encoder.encode(row.defaultText);
      const at = made.exports.ponzo_in(bytes.length);
      new Uint8Array(made.exports.memory.buffer, at, bytes.length).set(bytes);
      made.exports.ponzo_set_parameter(row.id, bytes.length);
    }
    instance = made;
    return made.exports;
  }

  async function exports(n) {
    const w = await exportsReady();
    return perPair(n, (k) => {
      w.ponzo_paint_test();
      w.ponzo_set_comparison(100 + (k & 1), 100);
      w.ponzo_paint_comparison();
    });
  }

  // The desktop's painting alone, in place, as ponzo_bench measures it natively.
  async function painters(n) {
    const w = await exportsReady();
    w.ponzo_set_comparison(100, 100);
    const t0 = performance.now();
    w.ponzo_bench_paint(n);
    return ((performance.now() - t0) * 1000) / n;
  }

  // As the trial repaints: through core.js, into the ImageData the trial keeps.
  const fields = {};
  const testImage = new ImageData(SIZE, SIZE);
  const comparisonImage = new ImageData(SIZE, SIZE);
  function plugin(n) {
    return perPair(n, (k) => {
      core.paintTest(fields, testImage.data);
      core.paintComparison(fields, 100 + (k & 1), 100, comparisonImage.data);
    });
  }

  // Two canvases as a page shows them, drawn until their pixels are there: each
  // painting ends with a one-pixel read back, which waits for the drawing queued.
  const canvas = () => {
    const c = document.createElement("canvas");
    c.width = c.height = SIZE;
    return c.getContext("2d");
  };
  const test2d = canvas();
  const comparison2d = canvas();
  const finish = () => {
    test2d.getImageData(0, 0, 1, 1);
    comparison2d.getImageData(0, 0, 1, 1);
  };

  function onCanvas(n) {
    return perPair(n, (k) => {
      core.paintTest(fields, testImage.data);
      test2d.putImageData(testImage, 0, 0);
      core.paintComparison(fields, 100 + (k & 1), 100, comparisonImage.data);
      comparison2d.putImageData(comparisonImage, 0, 0);
      finish();
    });
  }

  // The same figures as a jsPsych user draws them on a canvas (a canvas plugin's
  // stimulus function), from the start-up parameters: notched discs as three filled
  // arcs with the triangle filled over them in the background's grey, or the outline
  // as a stroked triangle; the bars as one-pixel rectangles; the comparison's frame
  // as a stroked rectangle on the pixel centres.
  const grey = (g) => `rgb(${g}, ${g}, ${g})`;
  const defaults = Object.fromEntries(core.parameterTable.map((row) => [row.column, Number(row.defaultText)]));
  const corners = [[200, 100], [100, 300], [300, 300]];
  function drawTest(ctx, p = defaults) {
    ctx.fillStyle = grey(p.background_grey);
    ctx.fillRect(0, 0, SIZE, SIZE);
    if (p.kind === 0) {
      ctx.fillStyle = grey(p.inducer_grey);
      for (const [x, y] of corners) {
        ctx.beginPath();
        ctx.arc(x, y, p.diameter / 2, 0, 2 * Math.PI);
        ctx.fill();
      }
      ctx.fillStyle = grey(p.background_grey);
      ctx.beginPath();
      ctx.moveTo(...corners[0]);
      ctx.lineTo(...corners[1]);
      ctx.lineTo(...corners[2]);
      ctx.closePath();
      ctx.fill();
    } else if (p.kind === 1) {
      ctx.strokeStyle = grey(p.inducer_grey);
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.moveTo(...corners[0]);
      ctx.lineTo(...corners[1]);
      ctx.lineTo(...corners[2]);
      ctx.closePath();
      ctx.stroke();
    }
    ctx.fillStyle = grey(p.kind === 1 ? p.inducer_grey : 0);
    ctx.fillRect(200 - p.length / 2, p.upper_row, p.length, 1);
    ctx.fillRect(200 - p.length / 2, p.lower_row, p.length, 1);
  }
  function drawComparison(ctx, upper, lower, p = defaults) {
    ctx.fillStyle = grey(p.background_grey);
    ctx.fillRect(0, 0, SIZE, SIZE);
    ctx.strokeStyle = "rgb(0, 0, 0)";
    ctx.lineWidth = 1;
    ctx.strokeRect(0.5, 0.5, SIZE - 1, SIZE - 1);
    ctx.fillStyle = "rgb(0, 0, 0)";
    ctx.fillRect(200 - upper / 2, p.upper_row, upper, 1);
    ctx.fillRect(200 - lower / 2, p.lower_row, lower, 1);
  }

  function canvas2d(n) {
    return perPair(n, (k) => {
      drawTest(test2d);
      drawComparison(comparison2d, 100 + (k & 1), 100);
      finish();
    });
  }

  /** The canvas 2D drawings' pixels (RGBA, as arrays): test with discs, test with the outline, comparison. */
  function canvas2dPixels() {
    const read = (ctx) => Array.from(ctx.getImageData(0, 0, SIZE, SIZE).data);
    const ctx = canvas();
    drawTest(ctx);
    const discs = read(ctx);
    drawTest(ctx, { ...defaults, kind: 1 });
    const outline = read(ctx);
    drawComparison(ctx, defaults.upper_comparison, defaults.lower_comparison);
    return { discs, outline, comparison: read(ctx) };
  }

  return { exports, painters, plugin, onCanvas, canvas2d, canvas2dPixels };
})();
