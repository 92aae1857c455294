// The forced-choice procedure online. In Node: the WebAssembly's trials and rows are
// those of the desktop's session (tests' choice_dump) for the same table, range,
// seed and answers, also when rebuilt from the answers midway, and createSession's
// options are refused with ponzo's messages. In Chromium, Firefox and WebKit: a
// simulated participant runs the example's forced-choice session, reloaded midway;
// every trial shows ponzo-render's pictures of the desktop's stimulus for it, and the
// rows saved, and those on the lab's endpoint, hold each trial once, the desktop's.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  catchSaving, differingPixels, endpointServer, launch, ponzoRefusal, readCsv, renderPictures, waitShown, webRoot,
} from "./browser.js";
import * as x from "./browsers.js";
import { parseCsv } from "../src/csv.js";
import { serve } from "../server.mjs";

const core = await import(path.join(webRoot, "dist/core.js"));
const exampleTable = fs.readFileSync(path.join(webRoot, "example", "conditions.tsv"), "utf8");

let folder;
before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-choice-"));
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));

// What choice_dump's rows hold besides the procedure's own: the same in both runs.
const FIXED = { participant: "P", session: 1, responseMs: 500, localTime: "2027-01-03T12:00:00.000+00:00" };

/**
 * The desktop session's data file for the answers ("l"/"s" per trial), given up and
 * resumed after resumeAt of them, as { header, rows: [[field, ...]] }; or its message.
 */
function desktopSession(table, { trials, range, seed }, answers, resumeAt = answers.length) {
  const program = process.env.PONZO_CHOICE;
  if (!program) throw new Error("PONZO_CHOICE must name the desktop build's choice_dump");
  const where = fs.mkdtempSync(path.join(folder, "desktop-"));
  const file = path.join(where, "conditions.tsv");
  fs.writeFileSync(file, table);
  const out = execFileSync(program, [path.join(where, "data"), file, String(trials), range, String(seed), answers, String(resumeAt)]);
  const [header, ...rows] = parseCsv(out.toString()).records;
  return { header, rows };
}

// A small seeded generator (mulberry32) for the simulated observer's answers.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

// Φ by the Abramowitz-Stegun erf: the observer's answers need no more.
function phi(z) {
  const t = 1 / (1 + 0.3275911 * Math.abs(z) / Math.SQRT2);
  const erf = 1 - t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429)))) *
    Math.exp(-z * z / 2);
  return z >= 0 ? (1 + erf) / 2 : (1 - erf) / 2;
}

/**
 * A simulated observer: a PSE per bar (the upper bar looks longer, the lower shorter),
 * a spread and lapses, answering each trial from its own seeded stream.
 */
function observer(seed, { upper = -6, lower = 4, sigma = 3, lapse = 0.04 } = {}) {
  const random = generator(seed);
  return (trial) => {
    const mu = trial.bar === core.choiceWords.upper ? upper : lower;
    const p = lapse / 2 + (1 - lapse) * phi((trial.d - mu) / sigma);
    return random() < p ? core.choiceWords.longer : core.choiceWords.shorter;
  };
}

/** The observer's whole session on the WebAssembly: its rows and its answers as letters. */
function coreSession(table, settings, answerOf) {
  const procedure = new core.ChoiceProcedure(table, { range: rangeOf(settings.range), trials: settings.trials, seed: settings.seed });
  const rows = [];
  let letters = "";
  for (let shown = procedure.next(); shown; shown = procedure.next()) {
    const answer = answerOf(shown);
    letters += answer === core.choiceWords.longer ? "l" : "s";
    rows.push(procedure.answer(answer, FIXED));
  }
  return { rows, letters, answered: procedure.answered };
}

const rangeOf = (text) => {
  const [min, max] = text.split("..").map(Number);
  return { min, max };
};

describe("the forced-choice procedure in the WebAssembly", () => {
  // Tables, ranges and seeds that differ where a port could: a table's further
  // columns and a hexadecimal length, the largest seed (carried as a double), a
  // narrow range and one off centre, a session given up at its first trial.
  const cases = [
    { name: "the example's table", table: exampleTable, trials: 3, range: "-30..30", seed: 11, resumeAt: 7 },
    { name: "further columns, hex length, largest seed", table: "name\tlength\tnote\tkind\nonly\t$64\tx y\t1\n",
      trials: 6, range: "-5..40", seed: 2 ** 53 - 1, resumeAt: 1 },
    { name: "a narrow range, seed 0, resumed before any answer", table: "name\tlength\nA\t2\nB\t399\n",
      trials: 4, range: "-1..1", seed: 0, resumeAt: 0 },
  ];
  for (const c of cases) {
    test(`${c.name}: every row is the desktop session's, the posterior included`, () => {
      const run = coreSession(c.table, c, observer(c.seed % 1000 + 1));
      const desktop = desktopSession(c.table, c, run.letters, c.resumeAt);
      assert.deepEqual(core.choiceColumns(c.table), desktop.header);
      assert.equal(run.rows.length, desktop.rows.length);
      run.rows.forEach((row, k) => assert.deepEqual(row, desktop.rows[k], `trial ${k + 1}`));

      // Rebuilt from the answers so far, as after a reload, it goes on as the desktop did.
      const again = new core.ChoiceProcedure(c.table, { range: rangeOf(c.range), trials: c.trials, seed: c.seed },
        run.answered.slice(0, c.resumeAt));
      for (let k = c.resumeAt; k < run.rows.length; k++) {
        const shown = again.next();
        assert.equal(shown.trial, k + 1);
        assert.deepEqual(again.answer(run.answered[k].answer, FIXED), desktop.rows[k], `trial ${k + 1} after rebuilding`);
      }
      assert.equal(again.next(), null);
    });
  }

  test("answers it could not have asked for are refused, naming the trial; a refusal elsewhere loses no state", () => {
    const settings = { range: { min: -30, max: 30 }, trials: 3, seed: 5 };
    const { answered } = coreSession(exampleTable, { ...settings, range: "-30..30" }, observer(2));
    const wrongD = answered.map((a, k) => (k === 3 ? { ...a, d: a.d + 1 } : a));
    assert.throws(() => new core.ChoiceProcedure(exampleTable, settings, wrongD), /trial 4/);
    const wrongBar = answered.map((a, k) => (k === 1 ? { ...a, bar: "middle" } : a));
    assert.throws(() => new core.ChoiceProcedure(exampleTable, settings, wrongBar), /trial 2/);
    assert.throws(() => new core.ChoiceProcedure(exampleTable, settings, [...answered, answered[0]]), /trial|more/);

    // Another procedure, or a refused input that takes a fresh instance, in between.
    const first = new core.ChoiceProcedure(exampleTable, settings, answered.slice(0, 5));
    const want = first.next();
    const other = new core.ChoiceProcedure("name\nA\n", settings);
    other.answer(core.choiceWords.longer, FIXED);
    assert.throws(() => core.integer("x"), core.PonzoError);
    assert.deepEqual(first.next(), want);
    assert.throws(() => first.answer("maybe", FIXED), /'maybe' is no answer/);
  });
});

describe("createSession's forced-choice options", () => {
  // `ponzo --conditions TABLE --participant P` with more options: its message, or null.
  function desktopRefusal(args) {
    const file = path.join(folder, "conditions.tsv");
    fs.writeFileSync(file, exampleTable);
    return ponzoRefusal(["--conditions", file, "--data", folder, "--participant", "P", ...args]);
  }

  const refused = [
    [{ procedure: "forced" }],
    [{ procedure: "forced-choice", trials: "0" }],
    [{ procedure: "forced-choice", trials: "1001" }],
    [{ procedure: "forced-choice", trials: "4.5" }],
    [{ procedure: "forced-choice", range: "10..-10" }],
    [{ procedure: "forced-choice", range: "-30:30" }],
    [{ procedure: "forced-choice", range: "-200..200" }],
    [{ trials: "20" }],
    [{ procedure: "adjust", range: "-5..5" }],
    [{ procedure: "forced-choice" }, { repeat: "2" }],
    [{ procedure: "forced-choice" }, { start: "balanced:5..20" }],
  ];
  test("a value or a mix the desktop refuses gets its message", () => {
    for (const [options, adjustment = {}] of refused) {
      const args = Object.entries({ ...options, ...adjustment }).flatMap(([name, value]) => [`--${name}`, value]);
      const desktop = desktopRefusal(args);
      assert.ok(desktop, `the desktop took ${args.join(" ")}`);
      assert.throws(() => core.procedureOptions(options, Object.keys(adjustment).length > 0), (e) => {
        assert.equal(e.type, "UsageError");
        assert.equal(`ponzo: ${e.message}`, desktop);
        return true;
      }, args.join(" "));
    }
  });

  test("a range the table's lengths cannot show is refused at its condition, as the desktop refuses it", () => {
    const file = path.join(folder, "conditions.tsv");
    for (const range of ["-90..10", "-10..290"]) {
      const desktop = desktopRefusal(["--procedure", "forced-choice", "--range", range]);
      assert.throws(() => core.checkChoiceTable(exampleTable, core.procedureOptions({ procedure: "forced-choice", range }).range), (e) => {
        assert.equal(e.type, "TableError");
        assert.equal(`ponzo: ${file}:${e.line}: ${e.problem}`, desktop);
        return true;
      });
    }
    // A further column named as one the forced-choice file writes itself.
    assert.throws(() => core.checkChoiceTable("name\tanswer\nA\tx\n", { min: -30, max: 30 }), { type: "TableError", message: /'answer'/ });
  });

  // (Values the desktop takes are what choice_dump's sessions above are started with.)
  test("the desktop's defaults, and values it takes as texts or numbers", () => {
    assert.deepEqual(core.procedureOptions({}), { procedure: "adjust", trials: 40, range: { min: -30, max: 30 } });
    assert.deepEqual(core.procedureOptions({ procedure: "forced-choice", trials: 1000, range: "-399..0" }),
      { procedure: "forced-choice", trials: 1000, range: { min: -399, max: 0 } });
  });
});

// The example's forced-choice session, as a participant runs it, in each engine on an
// X screen: Chromium and Firefox also send every row to the lab's endpoint.
const engines = [
  { engine: "chromium", scale: 1.5, host: true },
  { engine: "firefox", scale: 1.25, host: true },
  { engine: "webkit", scale: 1, host: false },
];
const SETTINGS = { trials: 2, range: "-12..12" };
const RELOAD_AFTER = 5;  // answers before the page is loaded again, mid-trial


// The stimuli the screenshot shows, as BMP pixel rows.
async function picturesShown(page) {
  const where = await x.canvasesOnPage(page);
  const shot = x.readPng(await page.screenshot());
  const pictures = {};
  for (const which of ["test", "comparison"]) {
    const { width, height } = where[which];
    pictures[which] = x.bmpRegion(shot, Math.round(where[which].x), Math.round(where[which].y), width, height);
  }
  return pictures;
}

for (const { engine, scale, host } of engines) {
  describe(`a simulated participant's forced-choice session in ${engine} at ${scale}`, () => {
    let server, browser;
    before(async () => {
      server = await serve();
      browser = await x.openBrowser(engine, scale);
    });
    after(async () => {
      await browser?.close();
      server?.close();
    });

    test("shows the desktop's stimulus trial by trial; a reload loses and repeats nothing", async (t) => {
      const seed = 4242 + engines.findIndex((e) => e.engine === engine);
      // The observer's answers, worked out on the procedure the Node tests above hold
      // to the desktop's; the desktop's own session, given up where the page is
      // reloaded, says what each trial must show.
      const { letters } = coreSession(exampleTable, { ...SETTINGS, seed }, observer(seed));
      const desktop = desktopSession(exampleTable, { ...SETTINGS, seed }, letters, RELOAD_AFTER);
      const at = (row, name) => row[desktop.header.indexOf(name)];
      const table = core.readConditions(exampleTable);
      const rendered = new Map();
      const picturesOf = (row) => {
        const key = `${at(row, "condition")}/${at(row, "bar")}/${at(row, "comparison_length")}`;
        if (!rendered.has(key)) {
          const condition = table.rows.find((r) => r.name === at(row, "condition"));
          const upper = at(row, "bar") === core.choiceWords.upper;
          rendered.set(key, renderPictures({
            ...Object.fromEntries(condition.values),
            upper_comparison: upper ? at(row, "comparison_length") : "0",
            lower_comparison: upper ? "0" : at(row, "comparison_length"),
          }, fs.mkdtempSync(path.join(folder, "render-"))));
        }
        return rendered.get(key);
      };

      let endpoint = null, where = null;
      let address = `${server.url}/example/?quick=1&participant=FC${engine}&seed=${seed}&procedure=forced-choice` +
        `&trials=${SETTINGS.trials}&range=${SETTINGS.range}`;
      if (host) {
        where = fs.mkdtempSync(path.join(folder, "endpoint-"));
        endpoint = await endpointServer({ folder: where, token: "the-study-token-of-this-test", allowOrigin: server.url });
        t.after(() => endpoint.close());
        address += `&host=${encodeURIComponent(endpoint.url)}&host_token=the-study-token-of-this-test`;
      }
      const page = browser.page;
      const open = async () => {
        await page.goto(address);
        await page.waitFor(() => window.ponzo?.session !== undefined);
        await page.evaluate(catchSaving);
      };
      await open();
      const total = desktop.rows.length;
      assert.equal(total, 2 * table.rows.length * SETTINGS.trials);
      let reloaded = false;
      for (let k = 0; k < total; k++) {
        await x.waitShown(page);
        const seen = await picturesShown(page);
        const want = picturesOf(desktop.rows[k]);
        for (const which of ["test", "comparison"])
          assert.ok(seen[which].equals(want[which]), `trial ${k + 1}, ${which}: ${differingPixels(seen[which], want[which])} pixels differ`);
        if (k === RELOAD_AFTER && !reloaded) {
          reloaded = true;
          // Trial 6 is shown, not answered: the page goes, and comes back to it.
          await open();
          await page.waitFor(() => document.querySelector(".ponzo-notice-page button") !== null);
          const notice = await page.evaluate(() => document.querySelector(".ponzo-notice-page").textContent);
          assert.match(notice, new RegExp(`trial ${RELOAD_AFTER + 1} of ${total}`));
          await page.evaluate(() => document.querySelector(".ponzo-notice-page button").click());
          k--;
          continue;
        }
        await page.evaluate(() => { document.querySelector(".ponzo-row").dataset.answered = "1"; });
        await page.press(letters[k] === "l" ? "ArrowUp" : "ArrowDown");
        await page.waitFor(() => document.querySelector(".ponzo-row[data-answered]") === null);
      }
      await page.waitFor(() => window.ponzoSaved !== undefined);
      const [saved] = await page.evaluate(() => window.ponzoSaved);
      const rows = readCsv(saved.text).rows.filter((r) => r.trial_type === "ponzo");

      // Each trial once, in order, the desktop's row; the one shown at the reload twice started.
      const assertDesktopRows = (rows, what) => {
        assert.deepEqual(rows.map((r) => Number(r.trial)), desktop.rows.map((_, k) => k + 1), what);
        rows.forEach((r, k) => {
          desktop.header.forEach((name, c) => {
            if (name === "participant" || name === "response_ms" || name === "local_time") return;
            const kind = core.choiceTable.find((col) => col.name === name)?.kind;
            const [got, wanted] = kind === "real" ? [Number(r[name]), Number(desktop.rows[k][c])] : [r[name], desktop.rows[k][c]];
            assert.equal(got, wanted, `${what}: trial ${k + 1}, ${name}`);
          });
          assert.equal(r[core.hostColumns.attempt], k === RELOAD_AFTER ? "2" : "1", `${what}: trial ${k + 1}'s attempts`);
          assert.equal(r[core.hostColumns.trialsPlanned], String(total));
        });
      };
      assertDesktopRows(rows, "the saved data");
      assert.equal(saved.file.startsWith(`FC${engine}_s1_`), true);

      if (host) {
        const files = fs.readdirSync(where).filter((f) => f.endsWith(".csv"));
        assert.equal(files.length, 1, "one file for the session");
        const records = parseCsv(fs.readFileSync(path.join(where, files[0]), "utf8")).records;
        const [header, ...lines] = records;
        assert.equal(lines.filter((l) => l.includes("trial_type")).length, 0, "one header");
        const stored = lines.map((l) => Object.fromEntries(header.map((name, k) => [name, l[k]])))
          .sort((a, b) => Number(a.trial) - Number(b.trial));
        assertDesktopRows(stored, "the endpoint's file");
        assert.ok(rows.every((r) => r[core.hostColumns.hostStatus] === "acknowledged"));
      }
    });
  });
}

describe("stored forced-choice rows the procedure could not have asked for", () => {
  let server, chromium;
  before(async () => {
    server = await serve();
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    server?.close();
  });

  test("stop the page with a message naming the trial, and stay stored", async () => {
    const page = await chromium.browser.newPage();
    const address = `${server.url}/example/?quick=1&participant=FCbad&seed=8&procedure=forced-choice&trials=2`;
    await page.goto(address);
    for (let k = 0; k < 3; k++) {
      await waitShown(page);
      const shown = await page.$(".ponzo-row");
      await page.keyboard.press("ArrowDown");
      await page.waitForFunction((row) => !row.isConnected, {}, shown);
    }
    // Trial 2's row as storage might hold it after someone edited it: another d.
    const key = "ponzo-example/FCbad/s1/trial/2";
    const edited = await page.evaluate((k) => {
      const stored = JSON.parse(localStorage.getItem(k));
      stored.row.d += 1;
      localStorage.setItem(k, JSON.stringify(stored));
      return localStorage.getItem(k);
    }, key);
    await page.goto(address);
    await page.waitForSelector(".ponzo-error");
    assert.match(await page.$eval(".ponzo-error", (e) => e.textContent),
      /^ponzo: the rows kept in this browser for session 1 of FCbad cannot be resumed, and stay kept: trial 2 /);
    assert.equal(await page.$(".ponzo-row"), null, "no trial runs");
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), key), edited);
    assert.ok(await page.evaluate(() => localStorage.getItem("ponzo-example/FCbad/s1/trial/3") !== null));
    await page.close();
  });
});
