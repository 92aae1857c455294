// The example experiment in Chromium: it reaches its first stimulus with the quick-look
// parameters; a reload mid-session resumes the same plan, and the CSV it saves holds
// every trial once with the planned start values and the desktop's columns; a table
// the desktop refuses stops it with the desktop's message, on the page and the console.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { launch, readCsv, waitShown, webRoot } from "./browser.js";
import { texts } from "../src/i18n.js";
import { serve } from "../server.mjs";

const core = await import(path.join(webRoot, "dist/core.js"));
const exampleTable = fs.readFileSync(path.join(webRoot, "example", "conditions.tsv"));

// One browser and one server for every suite: starting Chromium takes seconds.
let folder, server, chromium;
before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-session-"));
  server = await serve();
  chromium = await launch(["--force-device-scale-factor=1.5"]);
});
after(async () => {
  await chromium?.close();
  server?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

async function downloadsTo(browser, where) {
  const cdp = await browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: where, eventsEnabled: true });
}

async function waitForFile(where, timeout = 20000) {
  const until = Date.now() + timeout;
  for (;;) {
    const done = fs.readdirSync(where).filter((f) => f.endsWith(".csv"));
    if (done.length) return path.join(where, done[0]);
    if (Date.now() > until) throw new Error(`no CSV saved in ${where}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The trial now shown, ended after the given presses; resolves once the next page shows.
async function runTrial(page, ups, downs) {
  await waitShown(page);
  const shown = await page.$(".ponzo-row");
  for (let k = 0; k < ups; k++) await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Tab");
  for (let k = 0; k < downs; k++) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await page.waitForFunction((row) => !row.isConnected, {}, shown);
}

describe("the example experiment", () => {
  test("a reload mid-session resumes the plan; the saved CSV holds every trial once, as planned", async () => {
    const downloads = fs.mkdtempSync(path.join(folder, "downloads-"));
    await downloadsTo(chromium.browser, downloads);
    const page = await chromium.browser.newPage();
    const pageErrors = [];
    page.on("pageerror", (e) => pageErrors.push(e.message));
    const seed = 90210;
    // The quick look reaches the first stimulus, with the participant, seed and language set.
    await page.goto(`${server.url}/example/?quick=1&participant=R%C3%A9ka&seed=${seed}&session=3&lang=ja`);
    await waitShown(page);
    assert.equal(await page.$eval(".ponzo-finish", (b) => b.textContent), "完了");

    const plan = core.makePlan(exampleTable, { repetitions: 2, order: "random", start: "balanced:5..20", seed });
    const table = core.readConditions(exampleTable);
    const presses = plan.map((p) => [p.trial % 3, (p.trial * 2) % 5]);

    for (let k = 0; k < 3; k++) await runTrial(page, ...presses[k]);
    await waitShown(page);
    await page.keyboard.press("ArrowUp");  // trial 4 under way, not ended: run again after the reload
    await page.reload();
    // Back: a word about where it goes on, then trial 4 with its planned start values.
    await page.waitForSelector(".ponzo-notice-page button");
    assert.match(await page.$eval(".ponzo-notice-page", (n) => n.textContent), /第 4 試行/);
    await page.click(".ponzo-notice-page button");
    for (let k = 3; k < plan.length; k++) await runTrial(page, ...presses[k]);

    const file = await waitForFile(downloads);
    assert.match(path.basename(file), /^Réka_s3_\d{8}_\d{6}\.csv$/);
    const { header, rows } = readCsv(fs.readFileSync(file, "utf8"));
    for (const column of core.dataColumns(exampleTable)) assert.ok(header.includes(column), `no column ${column}`);
    const trials = rows.filter((r) => r.trial_type === "ponzo");
    assert.deepEqual(trials.map((r) => Number(r.trial)), plan.map((p) => p.trial), "each trial once, in order");
    for (const [k, p] of plan.entries()) {
      const row = trials[k];
      const condition = table.rows[p.condition];
      const length = Number(Object.fromEntries(condition.values).length);
      const upperStart = core.startValue(length, p.upperOffset);
      const lowerStart = core.startValue(length, p.lowerOffset);
      const [ups, downs] = presses[k];
      assert.deepEqual(
        [row.participant, row.session, row.repetition, row.condition, row.block, row.length, row.kind],
        ["Réka", "3", String(p.repetition), condition.name, condition.extras[0], String(length),
          Object.fromEntries(condition.values).kind], `trial ${p.trial}`);
      assert.deepEqual(
        [row.upper_start, row.lower_start, row.upper_setting, row.lower_setting, row.upper_steps, row.lower_steps,
          row.upper_error, row.lower_error, row.revealed, row.ended_by],
        [upperStart, lowerStart, upperStart + ups, lowerStart - downs, ups, downs,
          upperStart + ups - length, lowerStart - downs - length, 0, "button"].map(String), `trial ${p.trial}`);
      assert.match(row.local_time, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$/);
      assert.equal(row.device_pixel_ratio, "1.5");
      assert.equal(row.pixels_exact, "true");
    }
    // Handed to saving: the browser keeps no row, only the mark that the session is done, and the page thanks.
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes("/Réka/"))),
      ["ponzo-example/Réka/s3"]);
    assert.match(await page.evaluate(() => document.body.textContent), /ありがとうございました/);
    // Each row: the data file's columns in its order, then the browser's (no page
    // measures in the quick look, no host's answer without a host), then jsPsych's
    // own; restored rows alike.
    const keys = await page.evaluate(() => window.ponzo.session.rows.map((r) => Object.keys(r)));
    const browserColumns = core.dataTable.filter((c) => c.writer === "browser" && c.source !== "page" && c.source !== "host").map((c) => c.name);
    for (const [k, rowKeys] of keys.entries()) {
      const desktop = core.dataColumns(exampleTable);
      assert.deepEqual(rowKeys.slice(0, desktop.length), desktop, `row ${k + 1}`);
      assert.deepEqual(rowKeys.slice(desktop.length).sort(),
        [...browserColumns, "trial_type", "trial_index", "plugin_version", "time_elapsed"].sort(), `row ${k + 1}`);
    }
    assert.deepEqual(pageErrors, []);
    await page.close();
  });
});

// A page's text without its markup, as textContent gives it.
const plain = (html) => html.replace(/<[^>]+>/g, "");

// The text of the notice page now shown.
async function noticeText(page, selector = ".ponzo-notice-page") {
  await page.waitForSelector(selector);
  return (await page.$eval(selector, (n) => n.textContent)).trim();
}

// The CSV files saved so far.
const savedFiles = (where) => fs.readdirSync(where).filter((f) => f.endsWith(".csv"));

describe("one session, one tab", () => {
  // The browser's Web Locks, and the lease in localStorage that stands in where they
  // are missing; the first tab closed, or its renderer crashed (its lease then runs out).
  const withoutLocks = () => { delete Navigator.prototype.locks; };
  const ways = [
    { what: "Web Locks, the first tab crashed", participant: "L1", language: "en", before: null, crash: true },
    { what: "the lease, the first tab closed", participant: "L2", language: "ja", before: withoutLocks, crash: false },
    { what: "the lease, the first tab crashed", participant: "L3", language: "en", before: withoutLocks, crash: true },
  ];
  for (const way of ways) {
    test(`${way.what}: a second tab of the session waits, saying why, and goes on once the first is gone`, async (t) => {
      const downloads = fs.mkdtempSync(path.join(folder, "downloads-"));
      await downloadsTo(chromium.browser, downloads);
      const address = `${server.url}/example/?quick=1&participant=${way.participant}&seed=11&lang=${way.language}`;
      const open = async () => {
        const page = await chromium.browser.newPage();
        if (way.before) await page.evaluateOnNewDocument(way.before);
        await page.goto(address);
        return page;
      };
      const first = await open();
      await runTrial(first, 1, 0);
      await runTrial(first, 0, 1);
      const second = await open();
      t.after(() => second.close());
      assert.equal(await noticeText(second, ".ponzo-open-elsewhere"), plain(texts(way.language).openElsewhere));
      // The first tab goes on (in front: a hidden tab paints no frame); the second has run nothing meanwhile.
      await first.bringToFront();
      await runTrial(first, 2, 2);
      assert.equal(await second.$("canvas"), null);
      assert.equal(await second.evaluate(() => window.ponzo), undefined);
      if (way.crash) {
        const cdp = await first.createCDPSession();
        cdp.send("Page.crash").catch(() => {});  // answered by nobody: the renderer is gone
        t.after(() => first.close().catch(() => {}));
      } else {
        await first.close();
      }
      await second.bringToFront();

      // The second tab takes the session over where the first left it.
      const words = texts(way.language);
      assert.equal(await noticeText(second, ".ponzo-notice-page:not(.ponzo-open-elsewhere)"),
        plain(words.resumed(4, 8)) + words.continueButton);
      await second.click(".ponzo-notice-page button");
      for (let k = 4; k <= 8; k++) await runTrial(second, 1, 1);
      const { rows } = readCsv(fs.readFileSync(await waitForFile(downloads), "utf8"));
      const trials = rows.filter((r) => r.trial_type === "ponzo");
      assert.deepEqual(trials.map((r) => r.trial), ["1", "2", "3", "4", "5", "6", "7", "8"]);
      assert.deepEqual(trials.slice(0, 3).map((r) => [r.upper_steps, r.lower_steps]), [["1", "0"], ["0", "1"], ["2", "2"]]);
      assert.deepEqual(savedFiles(downloads).length, 1);
    });
  }

  test("a tab whose session was cleared under it writes no row into the next session", async (t) => {
    const stale = await chromium.browser.newPage();
    t.after(() => stale.close());
    await stale.goto(`${server.url}/example/?quick=1&participant=S1&seed=1`);
    await runTrial(stale, 1, 0);
    await runTrial(stale, 1, 0);
    await waitShown(stale);
    // The session's keys go while trial 3 is under way, as a clear() elsewhere or the
    // browser's "clear site data" removes them.
    await stale.evaluate(() => {
      for (const key of Object.keys(localStorage)) if (key.startsWith("ponzo-example/S1/")) localStorage.removeItem(key);
    });
    await stale.keyboard.press("Enter");
    assert.equal(await noticeText(stale), plain(texts("en").sessionStopped));
    assert.equal(await stale.$("canvas"), null);
    const aside = await stale.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("ponzo-example/S1/")));
    assert.equal(aside.length, 1);
    assert.match(aside[0], /^ponzo-example\/S1\/s1\/aside\/[0-9a-f]{32}\/trial\/3$/, "trial 3 kept, but aside");

    // The next session of the participant starts at its first trial, with its own rows only.
    const next = await chromium.browser.newPage();
    t.after(() => next.close());
    await next.goto(`${server.url}/example/?quick=1&participant=S1&seed=2`);
    await runTrial(next, 0, 0);
    await waitShown(next);
    const now = await next.evaluate(() => ({
      resumed: window.ponzo.session.resumedTrials,
      trials: window.ponzo.session.rows.map((r) => r.trial),
      stored: Object.keys(localStorage).filter((k) => k.startsWith("ponzo-example/S1/s1/trial/")),
    }));
    assert.deepEqual(now, { resumed: 0, trials: [1], stored: ["ponzo-example/S1/s1/trial/1"] });
  });

  test("a reload after the last trial saves the data once; on the thank-you page it says the session is done", async (t) => {
    const downloads = fs.mkdtempSync(path.join(folder, "downloads-"));
    await downloadsTo(chromium.browser, downloads);
    const page = await chromium.browser.newPage();
    t.after(() => page.close());
    const address = `${server.url}/example/?quick=1&participant=E1&seed=4`;
    await page.goto(address);
    for (let k = 1; k < 8; k++) await runTrial(page, 1, 0);
    // The page goes before the data reach saving: the last trial's row is stored, nothing saved.
    await page.evaluate(() => {
      Object.getPrototypeOf(window.ponzo.jsPsych.data.get()).localSave = () => { throw new Error("gone before saving"); };
    });
    await runTrial(page, 1, 0);
    await page.waitForSelector(".ponzo-error");
    assert.deepEqual(savedFiles(downloads), []);

    await page.reload();
    const { rows } = readCsv(fs.readFileSync(await waitForFile(downloads), "utf8"));
    assert.deepEqual(rows.filter((r) => r.trial_type === "ponzo").map((r) => r.trial), ["1", "2", "3", "4", "5", "6", "7", "8"]);
    assert.match(await page.evaluate(() => document.body.textContent), /Thank you/);

    // Again, also without the quick look: no instructions, no trial, nothing saved again.
    await page.goto(address.replace("quick=1&", ""));
    assert.equal(await noticeText(page), plain(texts("en").sessionDone));
    assert.equal(await page.$("canvas, #jspsych-instructions-next"), null);
    assert.equal(savedFiles(downloads).length, 1);
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes("/E1/s1/trial/"))), []);
  });
});

describe("the example's URL parameters", () => {
  // The desktop's words for the same option's value: the first line `ponzo` writes.
  function desktopWords(name, value) {
    const program = process.env.PONZO_PROGRAM;
    if (!program) throw new Error("PONZO_PROGRAM must name the desktop ponzo to compare with");
    const args = ["--conditions", path.join(webRoot, "example", "conditions.tsv"), "--data", folder, `--${name}=${value}`];
    if (name !== "participant") args.push("--participant", "P");
    try {
      execFileSync(program, args, { stdio: "pipe", env: { ...process.env, QT_QPA_PLATFORM: "offscreen" } });
    } catch (e) {
      assert.equal(e.status, 2, e.stderr.toString());
      return e.stderr.toString().split("\n")[0].replace(/^ponzo: /, "");
    }
    assert.fail(`the desktop took --${name}=${value}`);
  }

  const refused = [["seed", "abc"], ["seed", "9007199254740992"], ["session", "0"], ["participant", "a:b"]];
  for (const [name, value] of refused) {
    test(`${name}=${value} is refused before any trial with the desktop's words`, async (t) => {
      const message = desktopWords(name, value);
      const page = await chromium.browser.newPage();
      t.after(() => page.close());
      const given = new URLSearchParams({ quick: "1", participant: "U1", [name]: value });
      await page.goto(`${server.url}/example/?${given}`);
      await page.waitForSelector(".ponzo-error");
      assert.equal(await page.$eval(".ponzo-error", (e) => e.textContent), message);
      assert.equal(await page.$("canvas"), null);
    });
  }

  test("a participant ID the desktop refuses stops the page with its reason; typed, it can be typed again", async (t) => {
    const page = await chromium.browser.newPage();
    t.after(() => page.close());
    await page.goto(`${server.url}/example/?quick=1&participant=con.txt`);
    await page.waitForSelector(".ponzo-error");
    assert.equal(await page.$eval(".ponzo-error", (e) => e.textContent),
      "the participant 'con.txt' starts with 'con', a device name on Windows, which no file can take");
    assert.equal(await page.$("canvas"), null);

    // Asked on the page: the reason in the participant's language around the desktop's words.
    await page.goto(`${server.url}/example/?quick=1&lang=ja`);
    await page.waitForSelector("#ponzo-participant");
    await page.type("#ponzo-participant", "trail.");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.querySelector(".ponzo-participant-problem")?.textContent);
    assert.equal(await page.$eval(".ponzo-participant-problem", (e) => e.textContent),
      "この参加者IDは使えません（the participant 'trail.' ends with '.', which Windows drops from the end of a file name）。" +
      "別のIDを入力してください。");
    await page.$eval("#ponzo-participant", (input) => { input.value = ""; });
    await page.type("#ponzo-participant", "試験_01");
    await page.keyboard.press("Enter");
    await waitShown(page);
  });

  test("other seeds for the same participant, begun within one second: each set-up's rows kept aside under its own session", async (t) => {
    const page = await chromium.browser.newPage();
    t.after(() => page.close());
    // Every set-up starts at the same second of the clock, as two loads within one second do.
    await page.evaluateOnNewDocument(() => {
      const RealDate = Date;
      window.Date = class extends RealDate {
        constructor(...args) {
          if (args.length) super(...args);
          else super(2027, 0, 3, 21, 0, 0, 500);
        }
        static now() { return RealDate.now(); }
      };
    });
    const firsts = [];
    for (const seed of [1, 2]) {
      await page.goto(`${server.url}/example/?quick=1&participant=U2&seed=${seed}`);
      await runTrial(page, seed + 1, 0);
      await waitShown(page);
      firsts.push(await page.evaluate(() => window.ponzo.session.rows[0]));
    }
    await page.goto(`${server.url}/example/?quick=1&participant=U2&seed=3`);
    await waitShown(page);  // no word about going on: a new session, at its first trial
    const now = await page.evaluate(() => ({ seed: window.ponzo.session.seed, resumed: window.ponzo.session.resumedTrials }));
    assert.deepEqual(now, { seed: 3, resumed: 0 });
    const kept = await page.evaluate(() => Object.keys(localStorage).sort()
      .filter((k) => /^ponzo-example\/U2\/s1\/aside\/[0-9a-f]{32}(\/trial\/1)?$/.test(k))
      .map((k) => [k, JSON.parse(localStorage.getItem(k))]));
    const rows = kept.filter(([k]) => k.endsWith("/trial/1"));
    const facts = kept.filter(([k]) => !k.endsWith("/trial/1")).map(([, v]) => v);
    assert.equal(rows.length, 2, JSON.stringify(kept.map(([k]) => k)));
    assert.deepEqual(facts.map((f) => f.seed).sort(), [1, 2]);
    // Each under its own session's identity, the row and the facts together.
    for (const [k, v] of rows) assert.ok(k.includes(`/aside/${v.session}/`) && facts.some((f) => f.id === v.session), k);
    const bySetting = (a, b) => a.upper_setting - b.upper_setting;
    assert.deepEqual(rows.map(([, v]) => v.row).sort(bySetting), firsts.sort(bySetting));
  });

  test("createSession used without await says what to change", async (t) => {
    const page = await chromium.browser.newPage();
    t.after(() => page.close());
    await page.goto(`${server.url}/example/?quick=1&participant=U3&seed=1`);
    await waitShown(page);
    const message = await page.evaluate(async () => {
      const table = "name\tlength\nA\t100\n";
      const session = jsPsychPonzo.session.createSession(initJsPsych(), { conditions: table, participant: "U3w", storageName: "await-test" });
      try {
        return session.timeline;
      } catch (error) {
        return error.message;
      } finally {
        await session;
      }
    });
    assert.equal(message, 'ponzo: createSession gives a Promise (since 0.2.0): write "const session = await createSession(...)" before using session.timeline');
    assert.equal(await page.evaluate(() => jsPsychPonzo.info.version), JSON.parse(fs.readFileSync(path.join(webRoot, "package.json"))).version);
  });

  // The adjustment's script-tag bundle carries no forced choice: asked for it, it names
  // the bundle that runs it; that bundle (the example's with procedure=forced-choice) does.
  test("the adjustment's bundle refuses forced choice, naming the bundle that runs it", async (t) => {
    const page = await chromium.browser.newPage();
    t.after(() => page.close());
    const attempt = () => page.evaluate(async () => {
      const options = { conditions: "name\tlength\nA\t100\n", participant: "U4", procedure: "forced-choice", storageName: "bundle-test" };
      try {
        await jsPsychPonzo.session.createSession(initJsPsych(), options);
        return "started";
      } catch (error) {
        return error.message;
      }
    });
    await page.goto(`${server.url}/example/?quick=1&participant=U4&seed=1`);
    await waitShown(page);
    assert.equal(await page.evaluate(() => jsPsychPonzo.core.hasForcedChoice()), false);
    assert.match(await attempt(), /runs the adjustment alone: for procedure 'forced-choice' load dist\/index\.browser\.choice\.min\.js/);
    await page.goto(`${server.url}/example/?quick=1&participant=U5&seed=1&procedure=forced-choice&trials=2`);
    await waitShown(page);
    assert.equal(await page.evaluate(() => jsPsychPonzo.core.hasForcedChoice()), true);
    assert.equal(await attempt(), "started");
  });
});

describe("the example's calibration", () => {
  test("the chinrest's pixel size and viewing distance are in every row, also after a reload", async (t) => {
    const page = await chromium.browser.newPage();
    t.after(() => page.close());
    await page.goto(`${server.url}/example/?participant=C1&seed=8`);
    for (let k = 0; k < 3; k++) {
      await page.waitForSelector("#jspsych-instructions-next");
      await page.click("#jspsych-instructions-next");
    }
    // The card at its first size, then the blind spot three times: space starts the
    // ball, space again where it vanishes.
    await page.waitForSelector("#end_resize_phase");
    await page.click("#end_resize_phase");
    for (let k = 0; k < 3; k++) {
      await page.waitForSelector("#virtual-chinrest-circle");
      await page.keyboard.press("Space");
      await new Promise((r) => setTimeout(r, 400));
      await page.keyboard.press("Space");
    }
    await page.waitForSelector("#proceed");
    await page.click("#proceed");
    const chinrest = await page.evaluate(() => window.ponzo.jsPsych.data.get().filter({ trial_type: "virtual-chinrest" }).values()[0]);
    await runTrial(page, 1, 1);
    await page.reload();
    await page.waitForSelector(".ponzo-notice-page button");
    await page.click(".ponzo-notice-page button");
    await runTrial(page, 0, 2);
    const rows = await page.evaluate(() => window.ponzo.session.rows);
    assert.deepEqual(rows.map((r) => r.trial), [1, 2]);
    for (const row of rows) {
      assert.equal(row.viewing_distance_mm, chinrest.view_dist_mm);
      assert.ok(Math.abs(row.pixel_pitch_mm - 1 / (chinrest.px2mm * 1.5)) < 1e-12, `${row.pixel_pitch_mm}`);
    }
  });
});

describe("storage the browser refuses", () => {
  // Where the browser refuses, and the trial after which the participant is told.
  const cases = [
    {
      what: "a full storage at the third row",
      refuse: () => {
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key, value) {
          if (key.endsWith("/trial/3")) throw new DOMException("the quota is exceeded", "QuotaExceededError");
          return setItem.call(this, key, value);
        };
      },
      toldAfter: 3,
      words: /storage for this site is full/,
    },
    {
      what: "storage disabled for the site",
      refuse: () => {
        Object.defineProperty(window, "localStorage", {
          get() { throw new DOMException("access is denied", "SecurityError"); },
        });
      },
      toldAfter: 0,
      words: /does not allow this site to store data/,
    },
  ];
  for (const c of cases) {
    test(`${c.what} is said to the participant; the trials go on and all are saved`, async (t) => {
      const downloads = fs.mkdtempSync(path.join(folder, "downloads-"));
      await downloadsTo(chromium.browser, downloads);
      const page = await chromium.browser.newPage();
      t.after(() => page.close());
      await page.evaluateOnNewDocument(c.refuse);
      // No participant in the address: the page asks, and takes the ID without its blanks.
      await page.goto(`${server.url}/example/?quick=1&seed=5`);
      await page.waitForSelector("#ponzo-participant");
      await page.type("#ponzo-participant", "  Q7 ");
      await page.keyboard.press("Enter");
      let told = null;
      for (let trial = 1; trial <= 8; trial++) {
        const next = await page.waitForSelector(".ponzo-notice-page button, .ponzo-row:not(.ponzo-hidden) canvas");
        if (await next.evaluate((e) => e.tagName === "BUTTON")) {
          assert.equal(told, null, "told twice");
          told = trial - 1;
          assert.match(await page.$eval(".ponzo-notice-page", (n) => n.textContent), c.words);
          await next.click();
        }
        await runTrial(page, 1, 0);
      }
      assert.equal(told, c.toldAfter);
      const { rows } = readCsv(fs.readFileSync(await waitForFile(downloads), "utf8"));
      const trials = rows.filter((r) => r.trial_type === "ponzo");
      assert.deepEqual(trials.map((r) => r.trial), ["1", "2", "3", "4", "5", "6", "7", "8"]);
      assert.ok(trials.every((r) => r.participant === "Q7"));
    });
  }
});

describe("a conditions table the desktop refuses", () => {
  // The example served with another table in place of its own.
  async function exampleWith(tableBytes) {
    const root = fs.mkdtempSync(path.join(folder, "root-"));
    fs.symlinkSync(path.join(webRoot, "node_modules"), path.join(root, "node_modules"));
    fs.symlinkSync(path.join(webRoot, "dist"), path.join(root, "dist"));
    fs.mkdirSync(path.join(root, "example"));
    for (const name of ["index.html", "experiment.js"])
      fs.copyFileSync(path.join(webRoot, "example", name), path.join(root, "example", name));
    fs.writeFileSync(path.join(root, "example", "conditions.tsv"), tableBytes);
    return serve({ root });
  }

  // The desktop's words for the same file, from `ponzo --conditions conditions.tsv`.
  function desktopMessage(tableBytes) {
    const program = process.env.PONZO_PROGRAM;
    if (!program) throw new Error("PONZO_PROGRAM must name the desktop ponzo to compare with");
    const where = fs.mkdtempSync(path.join(folder, "desktop-"));
    fs.writeFileSync(path.join(where, "conditions.tsv"), tableBytes);
    try {
      execFileSync(program, ["--conditions", "conditions.tsv", "--participant", "P", "--data", where,
        "--start", "balanced:5..20"], { cwd: where, stdio: "pipe", env: { ...process.env, QT_QPA_PLATFORM: "offscreen" } });
    } catch (e) {
      assert.equal(e.status, 2, e.stderr.toString());
      return e.stderr.toString().trim();
    }
    assert.fail("the desktop accepted the table");
  }

  const cases = [
    ["a value that is no integer", "name\tdiameter\tlength\nshort\t10\tabc\n"],
    ["a kind beyond the two", "name\tkind\tlength\nk\t2\t80\n"],
    ["a length the balanced start could take below 1 pixel", "name\tlength\nshort\t12\n"],
    ["bytes that are not UTF-8", Buffer.from("name\tlength\ncaf\xe9\t100\n", "latin1")],
    ["a column jsPsych writes into every row", "name\tlength\ttrial_type\nshort\t100\tx\n"],
  ];
  for (const [what, table] of cases) {
    test(`${what}: the desktop's message on the page and in the console, and no trial`, async (t) => {
      const message = desktopMessage(table);
      const own = await exampleWith(table);
      t.after(() => own.close());
      const page = await chromium.browser.newPage();
      t.after(() => page.close());
      const errors = [];
      page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
      await page.goto(`${own.url}/example/?participant=P`);
      await page.waitForSelector(".ponzo-error");
      assert.equal(await page.$eval(".ponzo-error", (e) => e.textContent), message);
      assert.ok(errors.includes(message), `console: ${errors}`);
      assert.equal(await page.$("canvas"), null);
      assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)), []);
    });
  }

  test("the example's table is the README's", () => {
    assert.ok(exampleTable.equals(fs.readFileSync(path.join(webRoot, "..", "examples", "conditions.tsv"))));
  });
});
