// One session in one tab, in Firefox ESR and WebKitGTK, each in a window on its own X
// screen (session.test.js does the same and more in Chromium): a second tab or window
// of the example's session says that it is open elsewhere, runs nothing until the
// first is closed, then goes on, and the data saved hold each trial once; a tab that
// outlived its session's clearing writes no row into the next session.
//
// What the drivers cannot do is left out: neither can crash a tab's renderer (the
// crashed first tab is tried in Chromium only), WebKit's runs no script before a
// page's own (so the lease that stands in for Web Locks is tried in Firefox), and the
// saving is caught in the page rather than read from the downloads folder, which
// WebKit's driver cannot set.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { catchSaving, readCsv } from "./browser.js";
import * as x from "./browsers.js";
import { texts } from "../src/i18n.js";
import { serve } from "../server.mjs";

// A page's text without its markup, as textContent gives it.
const plain = (html) => html.replace(/<[^>]+>/g, "");

async function noticeText(page, selector = ".ponzo-notice-page") {
  await page.waitFor((s) => document.querySelector(s) !== null, selector);
  return page.evaluate((s) => document.querySelector(s).textContent.trim(), selector);
}

// The trial now shown, ended after the given presses; resolves once it is gone.
async function runTrial(page, ups, downs) {
  await x.waitShown(page);
  await page.evaluate(() => { document.querySelector(".ponzo-row").dataset.ended = "1"; });
  for (let k = 0; k < ups; k++) await page.press("ArrowUp");
  await page.press("Tab");
  for (let k = 0; k < downs; k++) await page.press("ArrowDown");
  await page.press("Enter");
  await page.waitFor(() => document.querySelector(".ponzo-row[data-ended]") === null);
}


const engines = [{ engine: "firefox", scale: 1.25 }, { engine: "webkit", scale: 1 }];

for (const { engine, scale } of engines) {
  describe(`one session, one tab, in ${engine}`, () => {
    let server, browser;
    before(async () => {
      server = await serve();
      browser = await x.openBrowser(engine, scale);
    });
    after(async () => {
      await browser?.close();
      server?.close();
    });

    // With Web Locks, and, where a script can run before the page's (not in WebKit's
    // driver), with the lease that stands in for them.
    const withoutLocks = () => { delete Navigator.prototype.locks; };
    const ways = [{ what: "Web Locks", participant: `W${engine}`, before: null }];
    if (engine !== "webkit") ways.push({ what: "the lease", participant: `L${engine}`, before: withoutLocks });
    for (const way of ways) {
      test(`${way.what}: a second page of the session waits, saying why, and goes on once the first is closed; the data hold each trial once`, async (t) => {
        t.diagnostic(browser.version);
        const address = `${server.url}/example/?quick=1&participant=${way.participant}&seed=11&lang=ja`;
        const open = async () => {
          const page = await browser.newPage();
          if (way.before) await page.beforeScripts(way.before);
          await page.goto(address);
          return page;
        };
        const first = await open();
        assert.equal(await first.evaluate(() => "locks" in navigator), way.before === null);
        await runTrial(first, 1, 0);
        await runTrial(first, 0, 1);
        const second = await open();
        const words = texts("ja");
        assert.equal(await noticeText(second, ".ponzo-open-elsewhere"), plain(words.openElsewhere));

        await first.front();
        await runTrial(first, 2, 2);
        assert.deepEqual(await second.evaluate(() => [document.querySelector("canvas"), window.ponzo ?? null]), [null, null]);
        await first.close();

        await second.front();
        assert.equal(await noticeText(second, ".ponzo-notice-page:not(.ponzo-open-elsewhere)"),
          plain(words.resumed(4, 8)) + words.continueButton);
        await second.evaluate(catchSaving);
        await second.evaluate(() => document.querySelector(".ponzo-notice-page button").click());
        for (let k = 4; k <= 8; k++) await runTrial(second, 1, 1);
        await second.waitFor(() => window.ponzoSaved?.length > 0);
        const saved = await second.evaluate(() => window.ponzoSaved);
        assert.equal(saved.length, 1);
        const trials = readCsv(saved[0].text).rows.filter((r) => r.trial_type === "ponzo");
        assert.deepEqual(trials.map((r) => r.trial), ["1", "2", "3", "4", "5", "6", "7", "8"]);
        assert.deepEqual(trials.slice(0, 3).map((r) => [r.upper_steps, r.lower_steps]), [["1", "0"], ["0", "1"], ["2", "2"]]);
        await second.close();
      });
    }

    test("a page whose session was cleared under it writes no row into the next session", async () => {
      const participant = `S${engine}`;
      const stale = await browser.newPage();
      await stale.goto(`${server.url}/example/?quick=1&participant=${participant}&seed=1`);
      await runTrial(stale, 1, 0);
      await runTrial(stale, 1, 0);
      await x.waitShown(stale);
      // The session's keys go while trial 3 is under way, as a clear() elsewhere or the
      // browser's "clear site data" removes them.
      await stale.evaluate((p) => {
        for (const key of Object.keys(localStorage)) if (key.startsWith(`ponzo-example/${p}/`)) localStorage.removeItem(key);
      }, participant);
      await stale.press("Enter");
      assert.equal(await noticeText(stale), plain(texts("en").sessionStopped));
      assert.equal(await stale.evaluate(() => document.querySelector("canvas")), null);
      const aside = await stale.evaluate((p) => Object.keys(localStorage).filter((k) => k.startsWith(`ponzo-example/${p}/`)),
        participant);
      assert.equal(aside.length, 1);
      assert.match(aside[0], new RegExp(`^ponzo-example/${participant}/s1/aside/[0-9a-f]{32}/trial/3$`), "trial 3 kept, but aside");

      // The next session of the participant starts at its first trial, with its own rows only.
      const next = await browser.newPage();
      await next.goto(`${server.url}/example/?quick=1&participant=${participant}&seed=2`);
      await runTrial(next, 0, 0);
      await x.waitShown(next);
      const now = await next.evaluate((p) => ({
        resumed: window.ponzo.session.resumedTrials,
        trials: window.ponzo.session.rows.map((r) => r.trial),
        stored: Object.keys(localStorage).filter((k) => k.startsWith(`ponzo-example/${p}/s1/trial/`)),
      }), participant);
      assert.deepEqual(now, { resumed: 0, trials: [1], stored: [`ponzo-example/${participant}/s1/trial/1`] });
      await next.close();
      await stale.close();
    });
  });
}
