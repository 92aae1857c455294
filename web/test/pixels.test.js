// The screen shows ponzo-render's pictures byte for byte, at every device scale factor,
// in Chromium, Firefox and WebKit: in Chromium's screenshots at many ratios, and in all
// three engines as they reach an X screen, also after a web font arrived late and
// moved everything below the prompt.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { differingPixels, launch, renderPictures, screenRaster, serve, startTrials, trialPage, waitShown } from "./browser.js";
import * as x from "./browsers.js";

// Parameter sets by column name, as ponzo-render's options and the plugin's parameters
// take them; upper_comparison and lower_comparison are the plugin's start values.
const cases = [
  { name: "defaults", parameters: {} },
  { name: "outline, bars apart", parameters: { kind: "1", upper_comparison: "130", lower_comparison: "70" } },
  { name: "no figure", parameters: { kind: "2", background_grey: "40", length: "1" } },
  { name: "small grey discs", parameters: { diameter: "60", inducer_grey: "128", background_grey: "200", length: "151" } },
  { name: "large discs, hex length", parameters: { diameter: "171", length: "$64", upper_row: "120", lower_row: "310", upper_comparison: "99", lower_comparison: "101" } },
  { name: "colour beyond grey, rows outside", parameters: { inducer_grey: "300", background_grey: "-1", upper_row: "-5", lower_row: "405", length: "-40" } },
];

// Every case at the common display scalings; two at a page zoomed to 110 % and at a
// phone-class display.
const scaleFactors = [
  ...[1, 1.25, 1.5, 1.75, 2].map((dsf) => ({ dsf, cases })),
  ...[1.1, 3].map((dsf) => ({ dsf, cases: cases.slice(0, 2) })),
];

function trialOf(parameters) {
  const { upper_comparison, lower_comparison, ...fields } = parameters;
  return { ...fields, upper_start: upper_comparison ?? null, lower_start: lower_comparison ?? null };
}

describe("stimuli on the screen", () => {
  let server, folder;
  const expected = new Map();
  before(async () => {
    server = await serve();
    folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-pixels-"));
    // Without start values the plugin starts both bars at the test length, as the
    // window's next trial does; ponzo-render is told so.
    for (const c of cases) {
      const start = c.parameters.length ?? "100";
      expected.set(c.name, renderPictures({ upper_comparison: start, lower_comparison: start, ...c.parameters }, folder));
    }
  });
  after(async () => {
    server?.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  for (const { dsf, cases: some } of scaleFactors) {
    // The ratio is the screen's, as a participant's display scaling sets it; the
    // emulated ratio of DevTools leaves the device-pixel content box unscaled.
    test(`equal ponzo-render's BMP rasters at device scale factor ${dsf}`, async (t) => {
      const chromium = await launch([`--force-device-scale-factor=${dsf}`]);
      t.after(() => chromium.close());
      const page = await trialPage(chromium.browser, server, null);
      for (const c of some) {
        const done = startTrials(page, [trialOf(c.parameters)]);
        await waitShown(page);
        const want = expected.get(c.name);
        for (const [which, selector] of [["test", ".ponzo-test"], ["comparison", ".ponzo-comparison"]]) {
          const seen = await screenRaster(page, selector);
          assert.ok(Math.abs(seen.dpr - dsf) < 1e-6, `devicePixelRatio ${seen.dpr}`);
          assert.ok(seen.pixels.equals(want[which]),
            `${c.name}, ${which} at ${dsf}: ${differingPixels(seen.pixels, want[which])} pixels differ`);
        }
        await page.keyboard.press("Enter");
        const [data] = await done;
        assert.equal(data.pixels_exact, true);
        assert.ok(Math.abs(data.device_pixel_ratio - dsf) < 1e-6);
      }
    });
  }
});

// Each engine at the display scales a participant's settings give it: GTK (WebKit)
// scales by whole numbers only.
const screens = [
  { engine: "chromium", scales: [1, 1.5, 2] },
  { engine: "firefox", scales: [1, 1.25, 1.5, 2] },
  { engine: "webkit", scales: [1, 2] },
];

/**
 * The stimuli as the browser's screenshot has them and as the X framebuffer shows
 * them, in BMP pixel rows. The viewport's place on the X screen is kept in onScreen
 * for the next call.
 */
async function picturesShown(browser, onScreen) {
  const where = await x.canvasesOnPage(browser.page);
  const shot = x.readPng(await browser.page.screenshot());
  const screen = await x.framebuffer(browser.display);
  // A corner that is off the device-pixel grid is a fault of its own: the rounded
  // corner would be read.
  for (const which of ["test", "comparison"]) {
    for (const edge of ["x", "y"]) {
      const v = where[which][edge];
      assert.ok(Math.abs(v - Math.round(v)) < 0.05, `${which} canvas at ${edge} = ${v} device pixels, off the grid`);
    }
  }
  const region = {
    x: Math.round(where.test.x), y: Math.round(where.test.y),
    width: Math.round(where.comparison.x) + where.comparison.width - Math.round(where.test.x), height: where.test.height,
  };
  onScreen.at = x.viewportOnScreen(shot, screen, region, onScreen.at);
  assert.ok(onScreen.at, "the X screen does not show the screenshot's stimuli anywhere");
  const pictures = { dpr: where.dpr, screenshot: {}, screen: {}, where };
  for (const which of ["test", "comparison"]) {
    const { width, height } = where[which];
    const [x0, y0] = [Math.round(where[which].x), Math.round(where[which].y)];
    pictures.screenshot[which] = x.bmpRegion(shot, x0, y0, width, height);
    pictures.screen[which] = x.bmpRegion(screen, x0 + onScreen.at.x, y0 + onScreen.at.y, width, height);
  }
  return pictures;
}

function assertPictures(seen, want, what) {
  for (const source of ["screenshot", "screen"]) {
    for (const which of ["test", "comparison"]) {
      assert.ok(seen[source][which].equals(want[which]),
        `${what}, ${which} in the ${source}: ${differingPixels(seen[source][which], want[which])} pixels differ`);
    }
  }
}

describe("stimuli on an X screen, in Chromium, Firefox and WebKit", () => {
  let server, folder;
  const expected = new Map();
  before(async () => {
    server = await serve();
    folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-screens-"));
    for (const c of cases) {
      const start = c.parameters.length ?? "100";
      expected.set(c.name, renderPictures({ upper_comparison: start, lower_comparison: start, ...c.parameters }, folder));
    }
  });
  after(() => {
    server?.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  for (const { engine, scales } of screens) {
    for (const scale of scales) {
      test(`${engine} at display scale ${scale}: the screen and the screenshot equal ponzo-render's BMP rasters`, async (t) => {
        const browser = await x.openBrowser(engine, scale);
        t.after(() => browser.close());
        t.diagnostic(`${browser.version} at ${scale}`);
        await browser.page.goto(`${server.url}/test/pages/trial.html`);
        const onScreen = {};
        for (const c of cases) {
          await x.startTrials(browser.page, [trialOf(c.parameters)]);
          await x.waitShown(browser.page);
          const seen = await picturesShown(browser, onScreen);
          assert.ok(Math.abs(seen.dpr - scale) < 1e-6, `devicePixelRatio ${seen.dpr}`);
          assertPictures(seen, expected.get(c.name), `${c.name} at ${scale}`);
          await browser.page.press("Enter");
          const [data] = await x.finished(browser.page);
          assert.equal(data.pixels_exact, true);
          assert.ok(Math.abs(data.device_pixel_ratio - scale) < 1e-6);
        }
      });
    }
  }
});

// The prompt's font arrives only when the test lets it; until then the fallback
// serif stands in (font-display: swap). Its padding, in ex of whichever font is
// shown, makes the swap move the stimuli by a fraction of a device pixel, as the
// text of a real page does.
describe("a web font that arrives after the stimuli are shown", () => {
  let server, folder, font;
  const fontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-font-"));
    server = await serve({
      routes: {
        "/late-font.ttf": async (request, response) => {
          font.asked();
          await font.released;
          response.writeHead(200, { "content-type": "font/ttf", "cache-control": "no-store" });
          fs.createReadStream(fontFile).pipe(response);
        },
      },
    });
  });
  after(() => {
    server?.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  const prompt = "Make the two bars on the right as long as the two on the left.";
  // A fractional scale in each engine that has one (GTK's scale is a whole number).
  const runs = [
    { engine: "chromium", scale: 1.25 }, { engine: "chromium", scale: 1.5 }, { engine: "firefox", scale: 1.25 },
    { engine: "firefox", scale: 1.5 }, { engine: "webkit", scale: 1 }, { engine: "webkit", scale: 2 },
  ];
  for (const { engine, scale } of runs) {
    test(`${engine} at ${scale}: the stimuli are placed on the grid again, still 1:1, and the row says so`, async (t) => {
      assert.ok(fs.existsSync(fontFile), `${fontFile} is missing: scripts/install-deps.sh installs fonts-ipafont-gothic`);
      const browser = await x.openBrowser(engine, scale);
      t.after(() => browser.close());
      t.diagnostic(browser.version);
      font = {};
      const asked = new Promise((resolve) => { font.asked = resolve; });
      font.released = new Promise((resolve) => { font.release = resolve; });
      await browser.page.goto(`${server.url}/test/pages/trial.html?late_font=/late-font.ttf`);
      await x.startTrials(browser.page, [{ kind: "1", length: "131", upper_start: 120, lower_start: 140, prompt }]);
      await x.waitShown(browser.page);
      const want = renderPictures({ kind: "1", length: "131", upper_comparison: "120", lower_comparison: "140" },
        folder);
      const onScreen = {};
      const promptHeight = () => document.querySelector(".ponzo-prompt").getBoundingClientRect().height;
      const before = { height: await browser.page.evaluate(promptHeight), seen: await picturesShown(browser, onScreen) };
      assertPictures(before.seen, want, "with the fallback font");
      const lateLoaded = () => [...document.fonts].some((f) => f.family.replaceAll('"', "") === "Late" && f.status === "loaded");
      assert.equal(await browser.page.evaluate(lateLoaded), false, "the font came early");

      await asked;
      font.release();
      await browser.page.waitFor(lateLoaded);
      await browser.page.evaluate(x.twoFrames);
      const height = await browser.page.evaluate(promptHeight);
      // The flex column centres the prompt, the stimuli and the button: the stimuli
      // move by half the prompt's change. Off the grid unless placed again.
      const move = ((before.height - height) / 2) * scale;
      assert.ok(Math.abs(move - Math.round(move)) > 0.1, `the font moved the stimuli by ${move} device pixels, not off the grid`);
      const seen = await picturesShown(browser, onScreen);
      assert.ok(Math.abs(Math.abs(seen.where.test.y - before.seen.where.test.y) - Math.abs(move)) < 1,
        `the stimuli went from row ${before.seen.where.test.y} to ${seen.where.test.y}, the font moved them ${move}`);
      assertPictures(seen, want, "once the font has arrived");

      await browser.page.press("Enter");
      const [data] = await x.finished(browser.page);
      assert.equal(data.pixels_exact, true);
      // WebKit does not report the device-pixel content box: its position check stands alone.
      assert.equal(data.device_box_checked, engine !== "webkit");
    });
  }
});
