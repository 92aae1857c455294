// One raster pixel on one device pixel. A canvas of 400 x 400 pixels is shown 1:1 on
// the screen only when its CSS size is 400 / devicePixelRatio and its top-left corner
// falls on the device-pixel grid; anywhere else the browser resamples it. So each
// canvas gets that size, is nudged by the fraction of a CSS pixel that puts its corner
// on the grid, and is checked: by its position, and by the device-pixel content box
// where the browser reports one. The layout is redone when the window changes size
// or the device-pixel ratio changes (zoom, a move to another screen), and whenever
// anything else may have moved the canvases: a web font arriving late (jsPsych's
// own is `font-display: swap`, so the prompt grows after the first frames), an
// element beside them changing size, scrolling. Each frame the canvases' position is
// measured again (check()), so a move that none of these events announced is found
// before that frame is painted.

// CSS pixels are logical: one CSS pixel is devicePixelRatio device pixels.
const cssFromDevice = (devicePixels, dpr) => devicePixels / dpr;

// How far (in device pixels) a measured edge may lie off the grid: the layout keeps
// CSS lengths in 1/64 pixel steps and paints at the nearest device pixel.
const GRID_TOLERANCE = 0.05;

function onGrid(cssValue, dpr) {
  const device = cssValue * dpr;
  return Math.abs(device - Math.round(device)) <= GRID_TOLERANCE;
}

// Whether the browser reports the device-pixel content box (Chromium does; Safari
// and Firefox, at the time of writing, do not).
const reportsDeviceBox = typeof ResizeObserverEntry === "function" &&
  "devicePixelContentBoxSize" in ResizeObserverEntry.prototype;

/**
 * Keeps canvases at one device pixel per canvas pixel. onChange(state) is called
 * whenever the state changes, with { dpr, fits, exact, pending, checkedBox }: fits
 * says whether the canvases lie wholly inside the window, exact whether every check
 * held (both are needed to show the stimulus), pending that the browser's report of
 * the device-pixel box is still to come, checkedBox whether that box took part.
 */
export class DevicePixelLayout {
  // arrange(dpr), when given, sizes whatever else depends on the ratio before the
  // canvases are placed (a gap kept in device pixels).
  constructor(canvases, onChange, arrange = () => {}) {
    this.canvases = canvases;
    this.onChange = onChange;
    this.arrange = arrange;
    this.deviceBoxes = new Map();  // canvas -> [width, height] in device pixels
    this.state = null;
    this.onResize = () => this.place();
    this.observer = null;
    this.mediaQuery = null;
    this.onRatioChange = () => this.place();
    this.onMaybeMoved = () => this.check();
    this.neighbours = null;
  }

  // neighbours: the elements whose size decides where the canvases are (the text
  // above them, the button below, their row); a change of any of them is checked.
  start(neighbours = []) {
    window.addEventListener("resize", this.onResize);
    // Capture: a scroll of any element, not only of the document, may carry them.
    document.addEventListener("scroll", this.onMaybeMoved, { capture: true, passive: true });
    document.fonts?.addEventListener("loadingdone", this.onMaybeMoved);
    if (typeof ResizeObserver === "function") {
      this.observer = new ResizeObserver((entries) => this.observed(entries));
      for (const canvas of this.canvases) {
        try {
          this.observer.observe(canvas, { box: "device-pixel-content-box" });
        } catch {
          // A browser without the device-pixel box: the position check stands alone.
        }
      }
      // Called after layout and before paint: a neighbour that grew is answered in
      // the same frame.
      this.neighbours = new ResizeObserver(this.onMaybeMoved);
      for (const element of neighbours) this.neighbours.observe(element);
    }
    this.place();
  }

  stop() {
    window.removeEventListener("resize", this.onResize);
    document.removeEventListener("scroll", this.onMaybeMoved, { capture: true });
    document.fonts?.removeEventListener("loadingdone", this.onMaybeMoved);
    this.mediaQuery?.removeEventListener("change", this.onRatioChange);
    this.observer?.disconnect();
    this.neighbours?.disconnect();
  }

  /**
   * Measures where the canvases are now and places them again if the ratio changed
   * or a corner left the device-pixel grid; otherwise evaluates what was measured.
   * Returns the state, which holds for the frame about to be painted.
   */
  check() {
    const dpr = window.devicePixelRatio;
    const moved = !this.state || this.state.dpr !== dpr || this.canvases.some((canvas) => {
      const r = canvas.getBoundingClientRect();
      return !onGrid(r.left, dpr) || !onGrid(r.top, dpr);
    });
    if (moved) this.place();
    else this.evaluate();
    return this.state;
  }

  // A query that stops matching when the ratio changes; a new one for the new ratio.
  watchRatio(dpr) {
    this.mediaQuery?.removeEventListener("change", this.onRatioChange);
    this.mediaQuery = window.matchMedia(`(resolution: ${dpr}dppx)`);
    this.mediaQuery.addEventListener("change", this.onRatioChange);
  }

  place() {
    const dpr = window.devicePixelRatio;
    if (!this.state || this.state.dpr !== dpr) this.watchRatio(dpr);
    this.arrange(dpr);
    for (const canvas of this.canvases) {
      const size = `${cssFromDevice(canvas.width, dpr)}px`;
      canvas.style.width = size;
      canvas.style.height = size;
      canvas.style.left = "0px";
      canvas.style.top = "0px";
    }
    // Moved only after all are sized: sizing one moves the ones after it.
    const rects = this.canvases.map((canvas) => canvas.getBoundingClientRect());
    this.canvases.forEach((canvas, k) => {
      const { left, top } = rects[k];
      canvas.style.left = `${cssFromDevice(Math.round(left * dpr) - left * dpr, dpr)}px`;
      canvas.style.top = `${cssFromDevice(Math.round(top * dpr) - top * dpr, dpr)}px`;
    });
    this.evaluate();
  }

  observed(entries) {
    for (const entry of entries) {
      const box = entry.devicePixelContentBoxSize?.[0];
      if (box) this.deviceBoxes.set(entry.target, [box.inlineSize, box.blockSize]);
    }
    this.evaluate();
  }

  evaluate() {
    const dpr = window.devicePixelRatio;
    let fits = true;
    let exact = true;
    let checkedBox = reportsDeviceBox;
    for (const canvas of this.canvases) {
      const r = canvas.getBoundingClientRect();
      fits &&= r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth + 0.01 && r.bottom <= window.innerHeight + 0.01;
      exact &&= onGrid(r.left, dpr) && onGrid(r.top, dpr) &&
        Math.abs(r.width * dpr - canvas.width) <= GRID_TOLERANCE &&
        Math.abs(r.height * dpr - canvas.height) <= GRID_TOLERANCE;
      const box = this.deviceBoxes.get(canvas);
      if (box) exact &&= box[0] === canvas.width && box[1] === canvas.height;
      else checkedBox = false;
    }
    const pending = reportsDeviceBox && this.canvases.some((canvas) => !this.deviceBoxes.has(canvas));
    const state = { dpr, fits, exact, pending, checkedBox: checkedBox && !pending };
    const s = this.state;
    this.state = state;
    if (!s || Object.keys(state).some((key) => s[key] !== state[key])) this.onChange(state);
  }
}
