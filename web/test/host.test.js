// Rows sent to the lab's host as their trials end: the endpoint (web/endpoint.mjs)
// stores one CSV per session with each row once, whatever it is sent and however the
// network fails; the example in Chromium sends each row before the next trial ends,
// to an endpoint that fails, cuts connections, loses its answers and is held over a
// reload, and to JATOS (a small stand-in for jatos.js and its server) whose appends
// fail at first; in the end every row is there once by its key.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

// (test/endpoint.test.js tries the endpoint alone.)
import { endpointServer, launch, launchFirefox, waitShown, webRoot } from "./browser.js";
import { serve } from "../server.mjs";
import { parseCsv } from "../src/csv.js";

const core = await import(path.join(webRoot, "dist/core.js"));
const { sessionId: SESSION_ID, attempt: ATTEMPT, hostStatus: HOST_STATUS } = core.hostColumns;

let folder;
before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-host-"));
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));


// The rows of a CSV as jsPsych's data hold it: a header (again wherever one comes), then rows.
function csvRows(text) {
  const { records, cutShort } = parseCsv(text);
  assert.equal(cutShort, null, "a last line cut short");
  const rows = [];
  let header = null;
  const headers = [];
  for (const fields of records) {
    if (fields.includes("trial_type") && fields.includes("trial_index")) {
      header = fields;
      headers.push(fields);
      continue;
    }
    rows.push(Object.fromEntries(header.map((name, k) => [name, fields[k]])));
  }
  return { rows, headers };
}

const keyOf = (row) => [row.participant, row[SESSION_ID], row.trial, row[ATTEMPT]].join("/");

function sessionFiles(where) {
  return fs.readdirSync(where).filter((f) => f.endsWith(".csv"));
}

// ponzo-report of this build on the given files or folders: what it printed, and its
// summary.csv's rows per participant as { "CONDITION/BAR": { n, mean_error } }.
function report(...inputs) {
  const program = process.env.PONZO_REPORT;
  if (!program) throw new Error("PONZO_REPORT must name the ponzo-report program that reads the rows");
  const out = fs.mkdtempSync(path.join(folder, "report-"));
  const printed = execFileSync(program, ["--out", out, ...inputs], { env: { ...process.env, QT_QPA_PLATFORM: "offscreen" } }).toString();
  const { records } = parseCsv(fs.readFileSync(path.join(out, "summary.csv"), "utf8"));
  const [header, ...lines] = records;
  const cells = {};
  for (const line of lines) {
    const row = Object.fromEntries(header.map((name, k) => [name, line[k]]));
    if (row.level === "participant") cells[`${row.condition}/${row.bar}`] = { n: Number(row.n), mean_error: Number(row.mean_error) };
  }
  return { printed, cells };
}

// The same cells worked out from the rows themselves.
function cellsOf(rows) {
  const cells = {};
  for (const row of rows) {
    for (const bar of ["upper", "lower"]) {
      const cell = (cells[`${row.condition}/${bar}`] ??= { n: 0, sum: 0 });
      cell.n += 1;
      cell.sum += Number(row[`${bar}_error`]);
    }
  }
  return Object.fromEntries(Object.entries(cells).map(([k, c]) => [k, { n: c.n, mean_error: c.sum / c.n }]));
}

// The example, driven as a participant does it.
let server, chromium;
before(async () => {
  server = await serve({ routes: { "/example/jatos.js": (request, response) => fakeJatos(request, response) } });
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
  server?.close();
});

// The trial now shown, ended; resolves once it is gone.
async function runTrial(page, ups = 1) {
  await waitShown(page);
  const shown = await page.$(".ponzo-row");
  for (let k = 0; k < ups; k++) await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  await page.waitForFunction((row) => !row.isConnected, {}, shown);
}

// Resolves when `check()` holds, polling; fails after `ms`.
async function until(check, what, ms = 15000) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`not within ${ms} ms: ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

const trialOf = (key) => Number(key.split("/")[2]);

// The whole course in Chromium, and in Firefox ESR (its own fetch and storage) once more.
const engines = [["Chromium", () => chromium], ["Firefox ESR", () => firefox]];
let firefox;
before(async () => {
  firefox = await launchFirefox(1);
});
after(async () => {
  await firefox?.close();
});

describe("the example with an endpoint", () => {
  for (const [engine, browser] of engines) test(`${engine}: every row reaches a failing endpoint as its trial ends, once by key, also over a reload mid-send`, async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "endpoint-"));
    // What each trial's requests meet, in order: 503, a cut connection, a row stored
    // whose answer is lost, and an answer held back until after a reload.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const script = { 1: [{ status: 503 }, { status: 502 }], 2: [{ drop: "before" }], 3: [{ drop: "after" }], 4: [{ wait: held }] };
    const requests = {};
    const stored = [];
    // The study's token, as a lab's endpoint asks for it, and the page's origin only.
    const token = "the-study-token-of-this-test";
    const endpoint = await endpointServer({
      folder: where,
      token,
      allowOrigin: server.url,
      faults: ({ key }) => {
        const trial = trialOf(key);
        requests[trial] = (requests[trial] ?? 0) + 1;
        return script[trial]?.[requests[trial] - 1];
      },
      onRow: ({ key, stored: fresh }) => { if (fresh) stored.push(key); },
    });
    t.after(() => endpoint.close());
    t.after(release);

    const page = await browser().browser.newPage();
    t.after(() => page.close());
    const pageErrors = [];
    page.on("pageerror", (e) => pageErrors.push(e.message));
    const participant = `H1${engine[0]}`;
    const address = `${server.url}/example/?quick=1&participant=${participant}&seed=3&host=${encodeURIComponent(endpoint.url)}&host_token=${token}`;
    await page.goto(address);
    const storedTrials = () => stored.map(trialOf);
    for (let trial = 1; trial <= 4; trial++) {
      await runTrial(page);
      // The row is at the endpoint (or, for trial 4, on its way) before the next trial is answered.
      if (trial < 4) await until(() => storedTrials().includes(trial), `trial ${trial} stored`);
    }
    await until(() => requests[4] === 1, "trial 4 sent");
    assert.deepEqual(storedTrials(), [1, 2, 3]);
    assert.ok(requests[1] >= 3 && requests[2] >= 2 && requests[3] >= 2, JSON.stringify(requests));
    // Trial 4's row waits in the browser for its answer; the page is reloaded.
    const outbox = () => page.evaluate((p) => Object.keys(localStorage).filter((k) => k.startsWith(`ponzo-example/${p}/s1/outbox/`)).length, participant);
    assert.equal(await outbox(), 1);
    await page.reload();
    await page.waitForSelector(".ponzo-notice-page button");
    await until(() => storedTrials().includes(4), "trial 4 sent again after the reload");
    release();
    await page.click(".ponzo-notice-page button");
    for (let trial = 5; trial <= 8; trial++) {
      await runTrial(page);
      if (trial < 8) await until(() => storedTrials().includes(trial), `trial ${trial} stored before the next one`);
    }
    await page.waitForFunction(() => /Thank you/.test(document.body.textContent));
    assert.equal(await outbox(), 0);

    // The session's one file: each of the 8 trials once, under the header written once.
    const files = sessionFiles(where);
    assert.equal(files.length, 1);
    const id = await page.evaluate((p) => JSON.parse(localStorage.getItem(`ponzo-example/${p}/s1`)).id, participant);
    assert.equal(files[0], `${participant}_s1_${id}.csv`);
    const { rows, headers } = csvRows(fs.readFileSync(path.join(where, files[0]), "utf8"));
    assert.equal(headers.length, 1);
    assert.deepEqual(rows.map((r) => Number(r.trial)).sort((a, b) => a - b), [1, 2, 3, 4, 5, 6, 7, 8]);
    assert.equal(new Set(rows.map(keyOf)).size, 8);
    assert.ok(rows.every((r) => r[SESSION_ID] === id && r.trial_type === "ponzo"));
    // Trial 5 was shown when the page went: run again after the reload, its second attempt.
    assert.deepEqual(rows.filter((r) => r[ATTEMPT] !== "1").map((r) => [r.trial, r[ATTEMPT]]), [["5", "2"]]);
    for (const column of core.dataColumns(fs.readFileSync(path.join(webRoot, "example", "conditions.tsv"))))
      assert.ok(headers[0].includes(column), `no column ${column}`);
    // The data saved at the end say that the host has every row.
    const saved = await page.evaluate(() => window.ponzo.jsPsych.data.get().filter({ trial_type: "ponzo" }).values());
    assert.deepEqual(saved.map((r) => r[HOST_STATUS]), Array(8).fill("acknowledged"));
    assert.deepEqual(pageErrors, []);

    // ponzo-report reads the endpoint's folder as it is.
    const { printed, cells } = report(where);
    assert.match(printed, /^1 file, 1 participant, 8 trials summarised$/m);
    assert.deepEqual(cells, cellsOf(rows));
  });

  test("a row the endpoint refuses stays in the browser, is said at the end and in the data", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "refusing-"));
    const endpoint = await endpointServer({
      folder: where, faults: ({ key }) => (trialOf(key) === 2 ? { status: 403 } : undefined),
    });
    t.after(() => endpoint.close());
    const page = await chromium.browser.newPage();
    t.after(() => page.close());
    await page.goto(`${server.url}/example/?quick=1&participant=H2&seed=3&host_format=csv&host=${encodeURIComponent(endpoint.url)}`);
    for (let trial = 1; trial <= 8; trial++) await runTrial(page, 0);
    await page.waitForFunction(() => /Thank you/.test(document.body.textContent));
    assert.match(await page.evaluate(() => document.body.textContent), /One trial's answers could not be sent/);
    const status = await page.evaluate(() => window.ponzo.jsPsych.data.get().filter({ trial_type: "ponzo" }).values()
      .map((r) => [r.trial, r.host_status]));
    assert.deepEqual(status.filter(([, s]) => s !== "acknowledged"), [[2, "refused: 403 Forbidden"]]);
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("ponzo-example/H2/s1/outbox/"))
      .map((k) => JSON.parse(localStorage.getItem(k)).trial));
    assert.deepEqual(kept, [2]);
    const { rows } = csvRows(fs.readFileSync(path.join(where, sessionFiles(where)[0]), "utf8"));
    assert.deepEqual(rows.map((r) => r.trial).sort(), ["1", "3", "4", "5", "6", "7", "8"]);
  });
});

// JATOS in small: jatos.js's calls as the example uses them, the component's result
// data kept by the test server (appended to, or replaced). The first append of each
// row fails, as jatos.js does when the server cannot be reached.
const jatosResult = { text: "", appends: 0, failed: new Set(), submitted: null };
function fakeJatos(request, response) {
  if (request.method === "GET") {
    response.writeHead(200, { "content-type": "text/javascript" }).end(`
      window.jatos = {
        onLoad(callback) { setTimeout(callback, 0); },
        appendResultData(text, onSuccess, onError) { return this.send("append", text, onSuccess, onError); },
        submitResultData(text, onSuccess, onError) { return this.send("submit", text, onSuccess, onError); },
        async send(how, text, onSuccess, onError) {
          const answer = await fetch("jatos.js?" + how, { method: "POST", body: text });
          if (!answer.ok) {
            onError?.("the server failed");
            throw new Error("the server failed");
          }
          onSuccess?.();
        },
      };`);
    return;
  }
  const chunks = [];
  request.on("data", (c) => chunks.push(c));
  request.on("end", () => {
    const text = Buffer.concat(chunks).toString("utf8");
    if (request.url.endsWith("?submit")) {
      jatosResult.submitted = jatosResult.text;
      jatosResult.text = text;
    } else {
      const trial = csvRows(text).rows[0].trial;
      if (!jatosResult.failed.has(trial)) {
        jatosResult.failed.add(trial);
        response.writeHead(503).end();
        return;
      }
      jatosResult.text += text;
      jatosResult.appends += 1;
    }
    response.writeHead(200).end();
  });
}

describe("the example on JATOS", () => {
  test("each row is appended to the result data as its trial ends; the complete data replace them at the end", async (t) => {
    const page = await chromium.browser.newPage();
    t.after(() => page.close());
    await page.goto(`${server.url}/example/?quick=1&participant=J1&seed=5&host=jatos`);
    const appended = () => csvRows(jatosResult.text).rows.map((r) => Number(r.trial));
    for (let trial = 1; trial <= 8; trial++) {
      await runTrial(page);
      if (trial < 8) await until(() => appended().includes(trial), `trial ${trial} appended before the next one`);
    }
    await page.waitForFunction(() => /Thank you/.test(document.body.textContent));
    // Appended one by one, each after one failure: a header and a row each.
    const { rows: rowsAppended, headers } = csvRows(jatosResult.submitted);
    assert.equal(headers.length, 8);
    assert.deepEqual(rowsAppended.map((r) => Number(r.trial)).sort(), [1, 2, 3, 4, 5, 6, 7, 8]);
    // Then replaced by the complete data: jsPsych's CSV with every trial once.
    const { rows } = csvRows(jatosResult.text);
    assert.deepEqual(rows.filter((r) => r.trial_type === "ponzo").map((r) => r.trial), ["1", "2", "3", "4", "5", "6", "7", "8"]);
    assert.ok(rows.every((r) => r.trial_type !== "ponzo" || r[HOST_STATUS] === "acknowledged"));
    // ponzo-report reads the result data in either form, and both together (a row
    // appended and then in the complete data) with each trial once.
    const exported = path.join(folder, "jatos-result.txt");
    fs.writeFileSync(exported, jatosResult.submitted + jatosResult.text);
    const { printed, cells } = report(exported);
    assert.match(printed, /^1 file, 1 participant, 8 trials summarised$/m);
    assert.match(printed, /^8 rows that came again \(the same participant, session_id, trial and attempt\) counted once$/m);
    assert.deepEqual(cells, cellsOf(rows.filter((r) => r.trial_type === "ponzo")));
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("ponzo-example/J1/s1/outbox/"))), []);
  });
});
