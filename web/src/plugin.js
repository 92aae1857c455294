// ponzo's trial as a jsPsych plugin. The test stimulus and the comparison stimulus
// side by side, painted by the desktop program's own code (core.js) and shown one
// raster pixel on one device pixel (layout.js). In the adjustment trial the
// participant adjusts the two comparison bars with the keys, as in the window's
// spinners, and never sees the numbers; in the forced-choice trial (`bar` given) the
// comparison shows only the bar asked about, and the participant answers whether it
// is longer or shorter, as in the window: no feedback, and nothing changes a bar.
import { ParameterType } from "jspsych";

import { version as VERSION } from "../package.json";

import * as core from "./core.js";
import { texts } from "./i18n.js";
import { DevicePixelLayout } from "./layout.js";

// The stimulus parameters come from the program's one table, with its column names
// and start-up texts as defaults. They are texts, as the window's fields hold them
// ("0x64" is 100 there too); numbers are taken as their decimal text.
const stimulusParameters = Object.fromEntries(core.fieldParameters.map((row) => [row.column, {
  type: ParameterType.STRING,
  pretty_name: row.column,
  default: row.defaultText,
  description: `${row.meaning} (the window's ${row.field})`,
}]));

// jsPsych's type for each kind of column.
const TYPE_OF_KIND = {
  integer: ParameterType.INT,
  real: ParameterType.FLOAT,
  text: ParameterType.STRING,
  boolean: ParameterType.BOOL,
};

// The data a trial writes: the row's columns the trial itself fills, as the C++
// describes them (the session adds the rest of the row).
// The forced-choice trial's own come after the adjustment's (d is the session's).
const trialColumns = [...core.dataTable, ...core.choiceTable.filter((c) => c.id !== "d")].filter((c) => c.source === "trial");
const trialData = Object.fromEntries(trialColumns.map((c) => {
  const type = TYPE_OF_KIND[c.kind];
  if (type === undefined) throw new Error(`ponzo: no jsPsych type for a column of kind '${c.kind}'`);
  return [c.name, { type, description: c.meaning }];
}));

const C = core.column;

const info = {
  name: "ponzo",
  version: VERSION,
  parameters: {
    ...stimulusParameters,
    /** The upper comparison bar's start length; null: the test length, as the window's next trial sets it. */
    [C.upperStart]: { type: ParameterType.INT, default: null },
    /** The lower comparison bar's start length; null: the test length. */
    [C.lowerStart]: { type: ParameterType.INT, default: null },
    /**
     * Forced choice: the bar asked about, "upper" or "lower"; the comparison shows it
     * alone, at comparison_length. null: the adjustment trial.
     */
    [C.bar]: { type: ParameterType.STRING, default: null },
    /** Forced choice: the asked bar's length in the comparison stimulus. */
    [C.comparisonLength]: { type: ParameterType.INT, default: null },
    /** Lengthens the bar that has the focus by one pixel (KeyboardEvent.key); forced choice: answers "longer". */
    up_key: { type: ParameterType.KEY, default: "ArrowUp" },
    /** Shortens the bar that has the focus by one pixel; forced choice: answers "shorter". */
    down_key: { type: ParameterType.KEY, default: "ArrowDown" },
    /** Moves the focus to the other bar; so does a click on the comparison stimulus near a bar. */
    switch_key: { type: ParameterType.KEY, default: "Tab" },
    /** Ends the trial; null for none (the button only). */
    finish_key: { type: ParameterType.KEY, default: "Enter" },
    /** The label of the button that ends the trial; null for no button. */
    finish_button_label: { type: ParameterType.STRING, default: "Done" },
    /** HTML shown above the stimuli. */
    prompt: { type: ParameterType.HTML_STRING, default: null },
    /** Space between the two stimuli, in device pixels (so the same on every screen). */
    gap: { type: ParameterType.INT, default: 40 },
    /** The language of the texts the participant reads unless set here: "en" or "ja" (i18n.js). */
    language: { type: ParameterType.STRING, default: "en" },
    /** Shown instead of the stimuli while the window is too small for them at one device pixel per pixel; null: the language's. */
    enlarge_message: { type: ParameterType.HTML_STRING, default: null },
    /** Shown instead of the stimuli while the browser cannot place them one to one on the screen's pixels; null: the language's. */
    inexact_message: { type: ParameterType.HTML_STRING, default: null },
  },
  data: trialData,
};

const STYLE = `
.ponzo-trial { position: fixed; inset: 0; display: flex; flex-direction: column; align-items: center;
  justify-content: center; gap: 16px; background: #fff; color: #000; overflow: hidden; }
.ponzo-row { display: flex; align-items: flex-start; }
.ponzo-trial canvas { position: relative; display: block; image-rendering: pixelated; flex: none; }
.ponzo-marks { position: relative; width: 16px; flex: none; align-self: stretch; cursor: pointer; }
.ponzo-mark { position: absolute; left: 4px; width: 0; height: 0; border-top: 6px solid transparent;
  border-bottom: 6px solid transparent; border-right: 10px solid #c00; transform: translateY(-6px); }
.ponzo-hidden { visibility: hidden; }
.ponzo-notice { position: absolute; inset: 0; display: flex; align-items: center; justify-content: center;
  padding: 1em; text-align: center; font-size: 1.2em; background: #fff; }
.ponzo-notice[hidden] { display: none; }
.ponzo-error { white-space: pre-wrap; color: #a00; font-size: 1.1em; padding: 1em; }
`;

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function sameKey(pressed, wanted) {
  if (wanted === null || wanted === undefined) return false;
  return pressed.length === 1 && wanted.length === 1 ? pressed.toLowerCase() === wanted.toLowerCase() : pressed === wanted;
}

/** Shows a refused input in the page and the console: never a blank page. */
export function showRefusal(display_element, error) {
  const text = error instanceof core.PonzoError ? error.boxText : String(error?.message ?? error);
  console.error(text);
  display_element.innerHTML = `<div class="ponzo-error" role="alert"></div>`;
  display_element.firstChild.textContent = text;
}

class PonzoPlugin {
  static info = info;

  constructor(jsPsych) {
    this.jsPsych = jsPsych;
  }

  /**
   * The stimulus texts, start values and the numbers painted, or a PonzoError with
   * the desktop's message for the first value that is no integer.
   */
  static resolve(trial) {
    const fields = {};
    for (const row of core.fieldParameters) {
      const value = trial[row.column];
      fields[row.column] = value === undefined || value === null ? row.defaultText : String(value);
    }
    core.validate(fields, 0, 0);
    const length = core.integer(fields[C.length]);
    const given = (value) => value !== null && value !== undefined;
    const values = Object.fromEntries(core.fieldParameters.map((row) => [row.column, core.integer(fields[row.column])]));
    if (given(trial[C.bar])) {
      // Forced choice: the asked bar at its length, the other of length 0, which
      // leaves its row background, as the window shows it.
      const bar = trial[C.bar];
      if (bar !== core.choiceWords.upper && bar !== core.choiceWords.lower)
        throw new core.PonzoError({ type: "Error", message: `ponzo: bar '${bar}' is neither ${core.choiceWords.upper} nor ${core.choiceWords.lower}` });
      if (!given(trial[C.comparisonLength]))
        throw new core.PonzoError({ type: "Error", message: `ponzo: a forced-choice trial needs ${C.comparisonLength}` });
      const asked = core.integer(trial[C.comparisonLength]);
      const upperAsked = bar === core.choiceWords.upper;
      return { fields, upper: upperAsked ? asked : 0, lower: upperAsked ? 0 : asked, values, choice: { bar, asked } };
    }
    const upper = given(trial[C.upperStart]) ? core.integer(trial[C.upperStart]) : length;
    const lower = given(trial[C.lowerStart]) ? core.integer(trial[C.lowerStart]) : length;
    return { fields, upper, lower, values, choice: null };
  }

  trial(display_element, trial) {
    let resolved;
    try {
      resolved = PonzoPlugin.resolve(trial);
    } catch (error) {
      showRefusal(display_element, error);
      return;  // the experiment stops here, with the message on the page
    }
    this.run(display_element, trial, resolved);
  }

  run(display_element, trial, { fields, upper, lower, values, choice }) {
    display_element.innerHTML = `<style>${STYLE}</style>
      <div class="ponzo-trial">
        <div class="ponzo-prompt"></div>
        <div class="ponzo-row ponzo-hidden">
          <canvas class="ponzo-test" width="${core.RASTER_WIDTH}" height="${core.RASTER_HEIGHT}"></canvas>
          <div class="ponzo-gap"></div>
          <canvas class="ponzo-comparison" width="${core.RASTER_WIDTH}" height="${core.RASTER_HEIGHT}"></canvas>
          <div class="ponzo-marks"><div class="ponzo-mark"></div></div>
        </div>
        <button class="ponzo-finish jspsych-btn" type="button"></button>
        <div class="ponzo-notice" hidden></div>
      </div>`;
    const $ = (selector) => display_element.querySelector(selector);
    const row = $(".ponzo-row");
    const testCanvas = $(".ponzo-test");
    const comparisonCanvas = $(".ponzo-comparison");
    const mark = $(".ponzo-mark");
    const notice = $(".ponzo-notice");
    const button = $(".ponzo-finish");
    if (trial.prompt !== null) $(".ponzo-prompt").innerHTML = trial.prompt;
    // Forced choice is answered by the keys alone, and no bar has the focus.
    if (trial.finish_button_label === null || choice) button.remove();
    else button.textContent = trial.finish_button_label;
    if (choice) $(".ponzo-marks").classList.add("ponzo-hidden");

    const bars = {
      upper: { value: upper, start: upper, steps: 0, row: values[C.upperRow] },
      lower: { value: lower, start: lower, steps: 0, row: values[C.lowerRow] },
    };
    let focused = "upper";  // the window starts each trial in the upper spinner
    let shownAt = null;     // the first frame with both stimuli on the screen
    let exactWhenShown = true;
    let boxChecked = true;
    let enlargeRequested = false;
    let ratioChanges = 0;
    let lastRatio = window.devicePixelRatio;
    let ended = false;

    const testImage = new ImageData(core.RASTER_WIDTH, core.RASTER_HEIGHT);
    const comparisonImage = new ImageData(core.RASTER_WIDTH, core.RASTER_HEIGHT);
    const comparisonContext = comparisonCanvas.getContext("2d", { alpha: false });
    const paintComparison = () => {
      core.paintComparison(fields, bars.upper.value, bars.lower.value, comparisonImage.data);
      comparisonContext.putImageData(comparisonImage, 0, 0);
    };
    core.paintTest(fields, testImage.data);
    testCanvas.getContext("2d", { alpha: false }).putImageData(testImage, 0, 0);
    paintComparison();

    const placeMark = (dpr) => {
      // The bar's row in CSS pixels: a device-pixel row divided by the ratio.
      mark.style.top = `${(bars[focused].row + 0.5) / dpr}px`;
    };

    const layout = new DevicePixelLayout([testCanvas, comparisonCanvas], (state) => {
      if (state.dpr !== lastRatio) {
        ratioChanges++;
        lastRatio = state.dpr;
      }
      placeMark(state.dpr);
      const show = state.fits && state.exact && !state.pending;
      row.classList.toggle("ponzo-hidden", !show);
      if (show) {
        notice.hidden = true;
        boxChecked &&= state.checkedBox;
        if (shownAt === null) {
          shownAt = -1;
          requestAnimationFrame((t) => { shownAt = t; });
        }
      } else if (!state.pending) {
        enlargeRequested = true;
        notice.innerHTML = state.fits ? trial.inexact_message ?? texts(trial.language).inexact
          : trial.enlarge_message ?? texts(trial.language).enlarge;
        notice.hidden = false;
      }
    }, (dpr) => {
      $(".ponzo-gap").style.width = `${trial.gap / dpr}px`;
    });

    const step = (delta) => {
      const bar = bars[focused];
      const value = core.step(bar.value, delta);
      if (value === bar.value) return;
      bar.value = value;
      bar.steps++;
      paintComparison();
    };
    const switchTo = (which) => {
      focused = which;
      placeMark(window.devicePixelRatio);
    };

    const finish = (how, answer) => {
      if (ended) return;
      ended = true;
      document.removeEventListener("keydown", onKey, true);
      layout.stop();
      const now = performance.now();
      const ms = shownAt === null || shownAt < 0 ? 0 : Math.round(now - shownAt);
      const results = choice ? {
        [C.bar]: choice.bar,
        [C.comparisonLength]: choice.asked,
        [C.answer]: answer,
        [C.responseMs]: ms,
      } : {
        [C.upperStart]: bars.upper.start,
        [C.lowerStart]: bars.lower.start,
        [C.upperSetting]: bars.upper.value,
        [C.lowerSetting]: bars.lower.value,
        [C.upperSteps]: bars.upper.steps,
        [C.lowerSteps]: bars.lower.steps,
        [C.durationMs]: ms,
        [C.endedBy]: "button",
      };
      const data = {
        ...values,
        ...results,
        [C.endedWith]: how,
        [C.devicePixelRatio]: window.devicePixelRatio,
        [C.screenWidth]: window.screen.width,
        [C.screenHeight]: window.screen.height,
        [C.pixelsExact]: exactWhenShown,
        [C.deviceBoxChecked]: boxChecked,
        [C.enlargeRequested]: enlargeRequested,
        [C.ratioChanges]: ratioChanges,
      };
      display_element.innerHTML = "";
      this.jsPsych.finishTrial(data);
    };

    const onKey = (event) => {
      // Nothing counts while the stimuli are hidden: the participant cannot see them.
      const visible = !row.classList.contains("ponzo-hidden");
      if (choice) {
        const answer = sameKey(event.key, trial.up_key) ? core.choiceWords.longer
          : sameKey(event.key, trial.down_key) ? core.choiceWords.shorter : null;
        if (answer === null) return;
        event.preventDefault();
        // A key held from the trial before, or pressed before the stimuli showed,
        // is no judgement of these.
        if (visible && shownAt !== null && !event.repeat) finish("key", answer);
        return;
      }
      if (sameKey(event.key, trial.up_key)) {
        event.preventDefault();
        if (visible) step(1);
      } else if (sameKey(event.key, trial.down_key)) {
        event.preventDefault();
        if (visible) step(-1);
      } else if (sameKey(event.key, trial.switch_key)) {
        event.preventDefault();
        if (visible) switchTo(focused === "upper" ? "lower" : "upper");
      } else if (sameKey(event.key, trial.finish_key)) {
        event.preventDefault();
        // A key held from the trial before repeats into this one: only a new press ends it.
        if (visible && !event.repeat) finish("key");
      }
    };
    document.addEventListener("keydown", onKey, true);

    const pickBar = (event) => {
      const rect = comparisonCanvas.getBoundingClientRect();
      const y = (event.clientY - rect.top) * window.devicePixelRatio;  // in raster rows
      switchTo(Math.abs(y - bars.upper.row) <= Math.abs(y - bars.lower.row) ? "upper" : "lower");
    };
    comparisonCanvas.addEventListener("click", pickBar);
    $(".ponzo-marks").addEventListener("click", pickBar);
    if (button.isConnected) button.addEventListener("click", () => finish("mouse"));

    layout.start([$(".ponzo-prompt"), row, button]);
    // Before every frame: the canvases are measured where this frame will paint them
    // (a new ratio, a late font or anything else may have moved them since the last
    // frame) and placed again if they left the grid; the row's pixels_exact is false
    // only if a frame shown to the participant was still not 1:1 after that.
    const watch = () => {
      if (ended) return;
      const s = layout.check();
      if (!row.classList.contains("ponzo-hidden") && !(s.fits && s.exact)) exactWhenShown = false;
      requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  }
}

export default PonzoPlugin;
