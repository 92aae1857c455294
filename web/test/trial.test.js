// The plugin's trial: the keys and the mouse change the bars as the window's spinners
// do, the data say what was done, 1:1 survives a change of the device-pixel ratio,
// a window too small is said and recorded, and a bad parameter stops with its message.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  differingPixels, launch, launchFirefox, renderPictures, screenRaster, serve, startTrials, trialPage, waitShown, webRoot,
} from "./browser.js";

let server, folder;
before(async () => {
  server = await serve();
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-trial-"));
});
after(() => {
  server?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

const core = await import(path.join(webRoot, "dist/core.js"));
// What jsPsych writes into every plugin's row.
const jsPsychColumns = ["trial_type", "trial_index", "plugin_version", "time_elapsed"];

async function assertScreenShows(page, parameters, what) {
  const want = renderPictures(parameters, folder);
  for (const [which, selector] of [["test", ".ponzo-test"], ["comparison", ".ponzo-comparison"]]) {
    const seen = await screenRaster(page, selector);
    assert.ok(seen.pixels.equals(want[which]), `${what}, ${which}: ${differingPixels(seen.pixels, want[which])} pixels differ`);
  }
}

async function press(page, key, times = 1) {
  for (let k = 0; k < times; k++) await page.keyboard.press(key);
}

// The same keys, clicks and data in Chromium and in Firefox ESR, at a display scale of
// 1.25 in both.
for (const [engine, open] of [["Chromium", () => launch(["--force-device-scale-factor=1.25"])], ["Firefox ESR", () => launchFirefox(1.25)]]) {
  describe(`adjusting the bars in ${engine}`, () => {
    let browser, page;
    before(async () => {
      browser = await open();
      page = await trialPage(browser.browser, server, null);
    });
    after(() => browser?.close());

    test("Up and Down step the bar with the focus, Tab moves the focus, Enter ends the trial", async () => {
      const done = startTrials(page, [{ length: "120", upper_start: 110, lower_start: 131 }]);
      await waitShown(page);
      await press(page, "ArrowUp", 3);
      await press(page, "Tab");
      await press(page, "ArrowDown", 5);
      await press(page, "Tab");
      await press(page, "ArrowUp");
      await press(page, "ArrowDown");
      await press(page, "ArrowDown");
      await assertScreenShows(page, { length: "120", upper_comparison: "112", lower_comparison: "126" }, "after the keys");
      await press(page, "Enter");
      const [data] = await done;
      assert.deepEqual(
        [data.upper_start, data.lower_start, data.upper_setting, data.lower_setting, data.upper_steps, data.lower_steps],
        [110, 131, 112, 126, 6, 5]);
      assert.equal(data.length, 120);
      assert.equal(data.ended_by, "button");
      assert.equal(data.ended_with, "key");
      assert.equal(data.pixels_exact, true);
      assert.equal(data.device_box_checked, true);
      assert.equal(data.enlarge_requested, false);
      assert.equal(data.device_pixel_ratio, 1.25);
      assert.ok(data.duration_ms > 0, `duration ${data.duration_ms}`);
      assert.ok(data.screen_width > 0 && data.screen_height > 0);

      // The plugin declares the row's columns that a trial fills, as the C++ table
      // describes them, with jsPsych's types for their kinds (the forced-choice trial's
      // own after them), and the adjustment trial writes exactly its own; jsPsych adds its own.
      const trialColumns = core.dataTable.filter((c) => c.source === "trial");
      const choiceColumns = core.choiceTable.filter((c) => c.source === "trial" && c.id !== "d");
      const declared = await page.evaluate(() => Object.entries(jsPsychPonzo.info.data).map(([name, d]) => [name, d.type]));
      const types = await page.evaluate(() => jsPsychModule.ParameterType);
      const typeOf = { integer: types.INT, real: types.FLOAT, text: types.STRING, boolean: types.BOOL };
      assert.deepEqual(declared, [...trialColumns, ...choiceColumns].map((c) => [c.name, typeOf[c.kind]]));
      const written = Object.keys(data).filter((name) => !jsPsychColumns.includes(name));
      assert.deepEqual(written.sort(), trialColumns.map((c) => c.name).sort());
      for (const c of trialColumns)
        assert.equal(typeof data[c.name], c.kind === "text" ? "string" : c.kind === "boolean" ? "boolean" : "number", c.name);
    });

    test("the keys are parameters; a click picks the nearer bar; the button ends the trial", async () => {
      const done = startTrials(page, [{
        up_key: "w", down_key: "s", switch_key: "x", finish_key: null, finish_button_label: "Next",
        upper_row: "100", lower_row: "300",
      }]);
      await waitShown(page);
      await press(page, "ArrowUp");  // no longer a key of the trial
      await press(page, "Enter");
      await press(page, "w", 2);
      const canvas = await page.$(".ponzo-comparison");
      const box = await canvas.boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.7);  // nearer the lower bar (row 300)
      await press(page, "s", 4);
      await press(page, "x");
      await press(page, "W");  // letters match in either case
      const button = await page.$(".ponzo-finish");
      assert.equal(await button.evaluate((b) => b.textContent), "Next");
      await button.click();
      const [data] = await done;
      assert.deepEqual([data.upper_setting, data.lower_setting, data.upper_steps, data.lower_steps], [103, 96, 3, 4]);
      assert.equal(data.ended_with, "mouse");
    });

    test("a bar steps past the 32-bit range as the window's spinner does", async () => {
      const done = startTrials(page, [{ upper_start: 2147483647, lower_start: -2147483648 }]);
      await waitShown(page);
      await press(page, "ArrowUp");
      await press(page, "Tab");
      await press(page, "ArrowDown");
      await assertScreenShows(page, { upper_comparison: "-2147483648", lower_comparison: "2147483647" }, "wrapped");
      await press(page, "Enter");
      const [data] = await done;
      assert.deepEqual([data.upper_setting, data.lower_setting], [-2147483648, 2147483647]);
    });

    test("forced choice: only the asked bar; Up answers longer, Down shorter, nothing else counts or changes a bar", async () => {
      const done = startTrials(page, [
        { length: "120", bar: "lower", comparison_length: 131 },
        { kind: "1", bar: "upper", comparison_length: 97, up_key: "w" },
      ]);
      await waitShown(page);
      assert.equal(await page.$(".ponzo-finish"), null, "no button");
      // Keys of the adjustment, and a click on the comparison, answer nothing and move no bar.
      await press(page, "Tab");
      await press(page, "Enter");
      const canvas = await page.$(".ponzo-comparison");
      const box = await canvas.boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.4);
      await assertScreenShows(page, { length: "120", upper_comparison: "0", lower_comparison: "131" }, "lower bar asked");
      await page.keyboard.down("ArrowUp");
      await page.keyboard.down("ArrowUp");  // held: repeats into the next trial, which it does not answer
      await waitShown(page);
      await page.keyboard.up("ArrowUp");
      await assertScreenShows(page, { kind: "1", upper_comparison: "97", lower_comparison: "0" }, "upper bar asked");
      await press(page, "ArrowUp");  // not this trial's key
      await press(page, "ArrowDown");
      const [first, second] = await done;
      assert.deepEqual([first.bar, first.comparison_length, first.answer, first.ended_with], ["lower", 131, "longer", "key"]);
      assert.deepEqual([second.bar, second.comparison_length, second.answer], ["upper", 97, "shorter"]);
      // The forced-choice trial's own columns, none of the adjustment's results.
      const choiceColumns = core.choiceTable.filter((c) => c.source === "trial" && c.id !== "d").map((c) => c.name);
      const adjustmentOnly = core.dataTable.filter((c) => c.source === "trial" && !(c.name in second)).map((c) => c.name);
      assert.deepEqual(adjustmentOnly.sort(), ["duration_ms", "ended_by", "lower_setting", "lower_start", "lower_steps",
        "upper_setting", "upper_start", "upper_steps"]);
      for (const name of choiceColumns) assert.ok(name in second, name);
      assert.ok(second.response_ms > 0 && second.pixels_exact === true);
    });

    test("the numbers are never on the page", async () => {
      const done = startTrials(page, [{ length: "123", upper_start: 171, lower_start: 94 }]);
      await waitShown(page);
      await press(page, "ArrowUp");
      const text = await page.evaluate(() => document.body.innerText);
      for (const number of ["123", "171", "172", "94"]) assert.ok(!text.includes(number), `${number} shown`);
      await press(page, "Enter");
      await done;
    });
  });
}

describe("one raster pixel on one device pixel", () => {
  // A page's own text above the stimuli changes size (an image in it loads, a script
  // writes to it): the stimuli move by a fraction of a device pixel and are placed
  // on the grid again before the participant sees them.
  for (const [engine, open] of [["Chromium", () => launch(["--force-device-scale-factor=1.5"])], ["Firefox ESR", () => launchFirefox(1.5)]]) {
    test(`${engine}: the prompt growing by a fraction of a pixel moves the stimuli back onto the grid`, async (t) => {
      const browser = await open();
      t.after(() => browser.close());
      const page = await trialPage(browser.browser, server, null);
      const done = startTrials(page, [{ diameter: "90", prompt: "<div class=grows>Adjust the bars.</div>" }]);
      await waitShown(page);
      for (const height of ["37.3px", "41.9px", "12.45px"]) {
        await page.$eval(".grows", (e, h) => { e.style.height = h; }, height);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const corners = await page.$$eval("canvas", (all) => all.flatMap((c) => {
          const r = c.getBoundingClientRect();
          return [r.left * devicePixelRatio, r.top * devicePixelRatio];
        }));
        for (const v of corners) assert.ok(Math.abs(v - Math.round(v)) < 0.05, `prompt ${height}: a corner at ${v} device pixels`);
        await assertScreenShows(page, { diameter: "90" }, `prompt ${height}`);
      }
      await press(page, "Enter");
      const [data] = await done;
      assert.equal(data.pixels_exact, true);
    });
  }

  test("a move to a screen of another ratio mid-trial lays the stimuli out again, still 1:1", async (t) => {
    // Two screens side by side, as a participant's laptop and an external display.
    const chromium = await launch([
      "--screen-info={0,0 1800x1000 devicePixelRatio=1.5}{1800,0 1800x1000 devicePixelRatio=1.75}",
    ]);
    t.after(() => chromium.close());
    const page = await trialPage(chromium.browser, server, null);
    const done = startTrials(page, [{ kind: "1", diameter: "80" }]);
    await waitShown(page);
    await press(page, "ArrowUp", 2);
    await assertScreenShows(page, { kind: "1", diameter: "80", upper_comparison: "102" }, "on the first screen");

    const cdp = await page.createCDPSession();
    const { windowId } = await cdp.send("Browser.getWindowForTarget");
    await cdp.send("Browser.setWindowBounds", { windowId, bounds: { left: 1900, top: 0, width: 1600, height: 900 } });
    await page.waitForFunction(() => window.devicePixelRatio === 1.75);
    await waitShown(page);
    await press(page, "ArrowUp");
    await assertScreenShows(page, { kind: "1", diameter: "80", upper_comparison: "103" }, "on the second screen");
    await press(page, "Enter");
    const [data] = await done;
    assert.equal(data.device_pixel_ratio, 1.75);
    assert.equal(data.ratio_changes, 1);
    assert.equal(data.pixels_exact, true);
    assert.equal(data.upper_setting, 103);
  });

  test("a window too small asks to be enlarged, takes no key meanwhile, and records that it asked", async (t) => {
    const chromium = await launch(["--force-device-scale-factor=1", "--window-size=700,500"]);
    t.after(() => chromium.close());
    const page = await trialPage(chromium.browser, server, null);
    const done = startTrials(page, [{}]);
    await page.waitForSelector(".ponzo-notice:not([hidden])");
    assert.match(await page.$eval(".ponzo-notice", (n) => n.textContent), /larger/);
    assert.equal(await page.$eval(".ponzo-row", (r) => getComputedStyle(r).visibility), "hidden");
    await press(page, "ArrowUp", 3);
    await press(page, "Enter");

    const cdp = await page.createCDPSession();
    const { windowId } = await cdp.send("Browser.getWindowForTarget");
    await cdp.send("Browser.setWindowBounds", { windowId, bounds: { width: 1200, height: 800 } });
    await waitShown(page);
    assert.equal(await page.$eval(".ponzo-notice", (n) => n.hidden), true);
    await assertScreenShows(page, {}, "once enlarged");
    await press(page, "Enter");
    const [data] = await done;
    assert.equal(data.enlarge_requested, true);
    assert.equal(data.upper_steps, 0);
    assert.equal(data.pixels_exact, true);
  });
});

describe("a parameter the desktop refuses", () => {
  let chromium, page;
  before(async () => {
    chromium = await launch(["--force-device-scale-factor=1"]);
    page = await trialPage(chromium.browser, server, null);
  });
  after(() => chromium?.close());

  // ponzo-render's message for the same options: the first bad value in the order the
  // window reads its fields.
  const cases = [
    { parameters: { length: "abc" }, render: ["--length=abc"] },
    { parameters: { diameter: "1e3", upper_row: "12 " }, render: ["--diameter=1e3", "--upper-row=12 "] },
    { parameters: { kind: "" }, render: ["--kind="] },
    { parameters: { background_grey: "0x1FFFFFFFF" }, render: ["--background-grey=0x1FFFFFFFF"] },
    { parameters: { inducer_grey: 12.5 }, render: ["--inducer-grey=12.5"] },
  ];
  for (const c of cases) {
    test(`${JSON.stringify(c.parameters)} shows ponzo-render's message on the page and the console`, async () => {
      const { execFileSync } = await import("node:child_process");
      const { renderProgram } = await import("./browser.js");
      let message = null;
      try {
        execFileSync(renderProgram(), ["--test", path.join(folder, "never.bmp"), ...c.render], { stdio: "pipe" });
      } catch (e) {
        message = e.stderr.toString().trim();
      }
      assert.ok(message, "ponzo-render accepted it");
      const errors = [];
      const listen = (m) => m.type() === "error" && errors.push(m.text());
      page.on("console", listen);
      startTrials(page, [c.parameters]).catch(() => {});
      await page.waitForSelector(".ponzo-error");
      assert.equal(await page.$eval(".ponzo-error", (e) => e.textContent), message);
      assert.equal(await page.$("canvas"), null);
      assert.ok(errors.includes(message), `console: ${errors}`);
      page.off("console", listen);
      await page.reload();
    });
  }
});
