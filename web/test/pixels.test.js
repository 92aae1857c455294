// The screen shows ponzo-render's pictures byte for byte, at every device scale factor.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { differingPixels, launch, renderPictures, screenRaster, serve, startTrials, trialPage, waitShown } from "./browser.js";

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
