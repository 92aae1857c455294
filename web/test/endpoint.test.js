// The endpoint a lab runs (web/endpoint.mjs), on its own in Node: each row once in its
// session's file, the whole row or none of it on a full disk, a file cut by a crash
// mended, strangers kept out (token, Origin, limits, timeouts), hostile rows refused
// or written so that no spreadsheet runs them, and ponzo-report reading the folder
// back as the rows were sent.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { webRoot } from "./browser.js";
import { cellText, cellValue, createEndpointServer, MAX_BODY_BYTES } from "../endpoint.mjs";
import { csvOfRow, parseCsv } from "../src/csv.js";

const core = await import(path.join(webRoot, "dist/core.js"));
const { sessionId: SESSION_ID, attempt: ATTEMPT, trialsPlanned: PLANNED } = core.hostColumns;
const C = core.column;
const table = fs.readFileSync(path.join(webRoot, "example", "conditions.tsv"));
const ID = "0123456789abcdef0123456789abcdef";
const TOKEN = "study-token-0123456789";

let folder;
before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-endpoint-"));
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));

// A whole row as the session writes it: the data file's columns made by the desktop's
// row writer, then the browser's, the host's and jsPsych's.
function fullRow({ trial = 1, condition = "contour-short", block = "contour", setting = 84, ...more } = {}) {
  const record = {
    [C.participant]: "P01", [C.session]: 1, [C.trial]: trial, [C.repetition]: 1, [C.condition]: condition,
    [C.length]: "80", [C.upperStart]: 75, [C.lowerStart]: 90, [C.upperSetting]: setting, [C.lowerSetting]: 79,
    [C.upperSteps]: 3, [C.lowerSteps]: 2, [C.durationMs]: 2000, [C.endedBy]: "button",
    [C.localTime]: "2027-01-03T21:00:00.000+00:00", extras: [block],
  };
  const columns = core.dataColumns(table);
  const fields = core.dataRow(record);
  const row = Object.fromEntries(columns.map((name, k) => [name, /^-?\d+$/.test(fields[k]) && name !== "block" && name !== C.condition ? Number(fields[k]) : fields[k]]));
  return {
    ...row, [C.condition]: condition, block, ended_with: "key", pixels_exact: true, [SESSION_ID]: ID, [ATTEMPT]: 1,
    [PLANNED]: 8, trial_type: "ponzo", trial_index: trial + 1, time_elapsed: 1000 * trial, ...more,
  };
}

const keyOf = (row) => [row.participant, row[SESSION_ID], row.trial, row[ATTEMPT]].join("/");

async function endpointServer(options) {
  const lines = [];
  const server = createEndpointServer({ log: (line) => lines.push(line), ...options });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/rows`,
    port: server.address().port,
    lines,
    close() {
      server.closeAllConnections();
      server.close();
    },
  };
}

async function post(url, body, { type = "application/json", token = TOKEN, origin } = {}) {
  const headers = { "content-type": type };
  if (token) headers.authorization = `Bearer ${token}`;
  if (origin) headers.origin = origin;
  const response = await fetch(url, { method: "POST", headers, body: typeof body === "string" ? body : JSON.stringify(body) });
  return { status: response.status, body: await response.json(), headers: response.headers };
}

// The session file's records as written: headers and rows, and whether it ends whole.
function readFile(file) {
  const text = fs.readFileSync(file, "utf8");
  const { records, cutShort } = parseCsv(text);
  return { records, cutShort, text };
}

// The rows a file holds, read as the endpoint reads it (a header wherever one comes).
function rowsOf(file) {
  const id = /_([0-9a-f]{32})\.csv$/.exec(file)[1];
  const { records, cutShort } = readFile(file);
  assert.equal(cutShort, null, "the file ends in a line cut short");
  let header = null;
  const rows = [];
  for (const fields of records) {
    if (header && fields.length === header.length && fields[header.indexOf(SESSION_ID)] === id) {
      rows.push(Object.fromEntries(header.map((name, k) => [name, fields[k]])));
    } else {
      // Anything else is a header: one naming the key columns, never a garbled row.
      assert.ok(fields.includes(SESSION_ID) && fields.includes("participant"), `a line that is neither row nor header: ${fields}`);
      header = fields;
    }
  }
  return rows;
}

const sessionFile = (where, participant = "P01") => path.join(where, `${participant}_s1_${ID}.csv`);

// ponzo-report of this build on the given inputs: its exit status, what it printed, and
// its summary.csv's participant rows.
function report(...inputs) {
  const program = process.env.PONZO_REPORT;
  if (!program) throw new Error("PONZO_REPORT must name the ponzo-report program that reads the rows");
  const out = fs.mkdtempSync(path.join(folder, "report-"));
  const run = spawnSync(program, ["--out", out, ...inputs], { env: { ...process.env, QT_QPA_PLATFORM: "offscreen" } });
  const summary = path.join(out, "summary.csv");
  const rows = [];
  if (fs.existsSync(summary)) {
    const [header, ...lines] = parseCsv(fs.readFileSync(summary, "utf8")).records;
    for (const line of lines) rows.push(Object.fromEntries(header.map((name, k) => [name, line[k]])));
  }
  return { status: run.status, printed: run.stdout.toString(), errors: run.stderr.toString(), rows };
}

// A small disk, as the desktop's full-disk tests have one: a tmpfs, mounted as root only.
function smallDisk(t, size) {
  const where = fs.mkdtempSync(path.join(folder, "disk-"));
  if (process.getuid?.() !== 0) return { skip: "not root: cannot mount a small tmpfs" };
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", `size=${size}`, "tmpfs", where], { stdio: "pipe" });
  } catch (error) {
    return { skip: `mount -t tmpfs -o size=${size} failed: ${error.stderr}` };
  }
  t.after(() => execFileSync("umount", ["-l", where]));
  return { where };
}

// Fills the disk to its last byte with a file of its own; returns a way to free it.
function fill(where) {
  const filler = path.join(where, "filler");
  const fd = fs.openSync(filler, "w");
  const block = Buffer.alloc(4096, 0x78);
  try {
    for (;;) fs.writeSync(fd, block);
  } catch (error) {
    if (error.code !== "ENOSPC") throw error;
    // The last part-block, byte by byte.
    try {
      for (;;) fs.writeSync(fd, block, 0, 1);
    } catch (inner) {
      if (inner.code !== "ENOSPC") throw inner;
    }
  } finally {
    fs.closeSync(fd);
  }
  return () => fs.rmSync(filler);
}

describe("the endpoint stores each row whole, once", () => {
  test("each row once in its session's file, the header once, as JSON or CSV, also after a restart", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "rows-"));
    let endpoint = await endpointServer({ folder: where, token: TOKEN });
    t.after(() => endpoint.close());
    const rows = [fullRow({ trial: 2 }), fullRow({ trial: 1, condition: 'a "quoted", text\nover lines' }), fullRow({ trial: 2, [ATTEMPT]: 2 })];
    for (const [k, row] of rows.entries()) {
      const answer = k % 2 ? await post(endpoint.url, csvOfRow(row), { type: "text/csv; charset=utf-8" }) : await post(endpoint.url, row);
      assert.deepEqual([answer.status, answer.body], [200, { key: keyOf(row) }]);
    }
    endpoint.close();
    endpoint = await endpointServer({ folder: where, token: TOKEN });
    for (const row of rows) {
      const answer = await post(endpoint.url, row);
      assert.deepEqual([answer.status, answer.body], [200, { key: keyOf(row), duplicate: true }]);
    }
    assert.deepEqual(fs.readdirSync(where), [path.basename(sessionFile(where))]);
    const { records } = readFile(sessionFile(where));
    assert.equal(records.length, 4, "one header and three rows");
    assert.deepEqual(rowsOf(sessionFile(where)), rows.map((row) => Object.fromEntries(Object.entries(row).map(([k, v]) => [k, String(v)]))));
  });

  test("after a restart the keys come from the file's own key columns, whatever the values look like", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "restart-"));
    let endpoint = await endpointServer({ folder: where, token: TOKEN });
    t.after(() => endpoint.close());
    // Values that spell jsPsych's header names and the key columns' names, and a row
    // without jsPsych's columns.
    const sent = [
      fullRow({ trial: 1, condition: "trial_type", block: "trial_index", ended_with: "session_id" }),
      { participant: "P01", session: 1, trial: 2, [SESSION_ID]: ID, [ATTEMPT]: 1, note: "participant" },
      { participant: "P01", session: "1", trial: "3", [SESSION_ID]: ID, [ATTEMPT]: "1", note: "trial,attempt" },
      fullRow({ trial: 4 }),
    ];
    for (const row of sent) assert.equal((await post(endpoint.url, row)).status, 200);
    endpoint.close();
    endpoint = await endpointServer({ folder: where, token: TOKEN });
    for (const row of sent) assert.deepEqual((await post(endpoint.url, row)).body, { key: keyOf(row), duplicate: true });
    assert.deepEqual(rowsOf(sessionFile(where)).map((r) => r.trial), ["1", "2", "3", "4"]);
  });

  test("a row with a stored key but other content: 409 with both digests, logged, the first kept", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "conflict-"));
    let endpoint = await endpointServer({ folder: where, token: TOKEN });
    t.after(() => endpoint.close());
    const first = fullRow({ setting: 84 });
    assert.equal((await post(endpoint.url, first)).status, 200);
    for (const restart of [false, true]) {
      if (restart) {
        endpoint.close();
        endpoint = await endpointServer({ folder: where, token: TOKEN });
      }
      const answer = await post(endpoint.url, fullRow({ setting: 90 }));
      assert.equal(answer.status, 409);
      assert.match(answer.body.stored, /^[0-9a-f]{64}$/);
      assert.match(answer.body.sent, /^[0-9a-f]{64}$/);
      assert.notEqual(answer.body.stored, answer.body.sent);
      assert.equal(endpoint.lines.length, 1);
      assert.match(endpoint.lines[0], /409: a row of key P01\/0123456789abcdef0123456789abcdef\/1\/1 is stored already, with other content/);
    }
    assert.deepEqual(rowsOf(sessionFile(where)).map((r) => r.upper_setting), ["84"]);
  });

  test("a file cut short by a crash is mended at the start: the cut part goes, the resend is stored", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "crash-"));
    let endpoint = await endpointServer({ folder: where, token: TOKEN });
    t.after(() => endpoint.close());
    for (const trial of [1, 2]) assert.equal((await post(endpoint.url, fullRow({ trial }))).status, 200);
    endpoint.close();
    const file = sessionFile(where);
    const whole = fs.readFileSync(file);
    // The machine stopped mid-write: half of trial 3's line, cut inside a character.
    const line = Buffer.from(`"P01","1","3","1","条件",${"x".repeat(40)}\r\n`);
    fs.appendFileSync(file, line.subarray(0, 21));
    endpoint = await endpointServer({ folder: where, token: TOKEN });
    assert.deepEqual(fs.readFileSync(file), whole, "mended before any row came");
    assert.match(endpoint.lines.join("\n"), /mended P01_s1_0123456789abcdef0123456789abcdef\.csv: 21 bytes of a row cut short were cut off/);
    assert.equal((await post(endpoint.url, fullRow({ trial: 3 }))).status, 200);
    assert.deepEqual(rowsOf(file).map((r) => r.trial), ["1", "2", "3"]);
  });
});

describe("the endpoint on a full disk", () => {
  // The disk fills at the row's first byte (a new session's file) or in its middle
  // (the last block of a file with rows has room for part of the next one).
  test("a row that does not fit is answered 503 and leaves no part behind; once space is freed it is stored whole", async (t) => {
    const disk = smallDisk(t, "64k");
    if (disk.skip) return t.skip(disk.skip);
    const where = path.join(disk.where, "rows");
    const endpoint = await endpointServer({ folder: where, token: TOKEN });
    t.after(() => endpoint.close());
    // A participant's session with two rows, then the disk full to its last byte.
    for (const trial of [1, 2]) assert.equal((await post(endpoint.url, fullRow({ trial }))).status, 200);
    const before = fs.readFileSync(sessionFile(where));
    assert.ok(before.length % 4096 !== 0, "the file's last block has room left");
    const free = fill(disk.where);

    // Mid-row: the long row starts in the last block's room and runs out of space.
    const long = fullRow({ trial: 3, note: "y".repeat(6000) });
    let answer = await post(endpoint.url, long);
    assert.equal(answer.status, 503);
    assert.match(answer.body.error, /ENOSPC after \d+ of \d+ bytes; the file is back at its last whole row/);
    assert.deepEqual(fs.readFileSync(sessionFile(where)), before, "the file is as it was before the row");
    // At the first byte: a new session's file cannot take its header.
    const other = { ...fullRow({ trial: 1 }), participant: "P02" };
    answer = await post(endpoint.url, other);
    assert.equal(answer.status, 503);
    assert.match(answer.body.error, /ENOSPC/);
    assert.ok(!fs.existsSync(sessionFile(where, "P02")), "no empty file left for the session");
    assert.equal(endpoint.lines.filter((l) => / 503: /.test(l)).length, 2, endpoint.lines.join("\n"));

    // Space again: the browser's resends are stored, each once, every line whole.
    free();
    assert.equal((await post(endpoint.url, long)).status, 200);
    assert.equal((await post(endpoint.url, other)).status, 200);
    assert.equal((await post(endpoint.url, long)).body.duplicate, true);
    assert.deepEqual(rowsOf(sessionFile(where)).map((r) => r.trial), ["1", "2", "3"]);
    assert.deepEqual(rowsOf(sessionFile(where, "P02")).map((r) => r.trial), ["1"]);
  });
});

describe("the endpoint keeps strangers out", () => {
  test("the study token on every POST: without it or wrong, 401 and nothing stored", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "token-"));
    const endpoint = await endpointServer({ folder: where, token: TOKEN });
    t.after(() => endpoint.close());
    for (const [what, token] of [["no token", null], ["a wrong token", "study-token-0123456788"], ["a prefix", "study-token"],
      ["the token and more", `${TOKEN}x`]]) {
      const answer = await post(endpoint.url, fullRow(), { token });
      assert.equal(answer.status, 401, what);
      assert.equal(answer.headers.get("www-authenticate"), "Bearer", what);
    }
    assert.deepEqual(fs.readdirSync(where), []);
    assert.equal(endpoint.lines.length, 4);
    assert.ok(endpoint.lines.every((l) => /^ponzo endpoint: 127\.0\.0\.1 POST 401: the study's token is missing or wrong$/.test(l)), endpoint.lines.join("\n"));
    assert.equal((await post(endpoint.url, fullRow())).status, 200);
  });

  test("with --allow-origin, a POST from another origin or none is refused, and the preflight says so", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "origin-"));
    const lab = "https://lab.example";
    const endpoint = await endpointServer({ folder: where, token: TOKEN, allowOrigin: `${lab},https://other.example` });
    t.after(() => endpoint.close());
    assert.equal((await post(endpoint.url, fullRow(), { origin: "https://evil.example" })).status, 403);
    assert.equal((await post(endpoint.url, fullRow())).status, 403, "no Origin");
    assert.deepEqual(fs.readdirSync(where), []);
    const preflight = (origin) => fetch(endpoint.url, { method: "OPTIONS", headers: { origin, "access-control-request-method": "POST" } });
    const good = await preflight(lab);
    assert.equal(good.status, 204);
    assert.equal(good.headers.get("access-control-allow-origin"), lab);
    assert.match(good.headers.get("access-control-allow-headers"), /authorization/);
    assert.equal((await preflight("https://evil.example")).status, 403);
    const answer = await post(endpoint.url, fullRow(), { origin: lab });
    assert.equal(answer.status, 200);
    assert.equal(answer.headers.get("access-control-allow-origin"), lab);
  });

  test("limits: a participant's sessions, a session's rows by its plan, the sessions held in memory", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "limits-"));
    const limits = { sessionsPerParticipant: 2, extraRows: 1, sessionsHeld: 1 };
    let endpoint = await endpointServer({ folder: where, token: TOKEN, limits });
    t.after(() => endpoint.close());
    const ids = ["1", "2", "3"].map((d) => d.repeat(32));
    for (const id of ids.slice(0, 2)) assert.equal((await post(endpoint.url, fullRow({ [SESSION_ID]: id }))).status, 200);
    let answer = await post(endpoint.url, fullRow({ [SESSION_ID]: ids[2] }));
    assert.deepEqual([answer.status, answer.body.error], [403, "the participant has 2 sessions here already"]);
    // Counted from the folder after a restart too.
    endpoint.close();
    endpoint = await endpointServer({ folder: where, token: TOKEN, limits });
    assert.equal((await post(endpoint.url, fullRow({ [SESSION_ID]: ids[2] }))).status, 403);

    // The plan of 8 trials that the first row names: trials 1 to 8, and one more row
    // (a trial run again after a reload), no further.
    const session = (fields) => fullRow({ [SESSION_ID]: ids[0], ...fields });
    answer = await post(endpoint.url, session({ trial: 9 }));
    assert.deepEqual([answer.status, answer.body.error], [400, "the trial 9 is beyond the plan of 8 trials"]);
    answer = await post(endpoint.url, session({ trial: 9, [PLANNED]: 100 }));
    assert.equal(answer.status, 400, "a later row cannot enlarge the plan");
    for (let trial = 2; trial <= 8; trial++) assert.equal((await post(endpoint.url, session({ trial }))).status, 200);
    assert.equal((await post(endpoint.url, session({ trial: 5, [ATTEMPT]: 2 }))).status, 200);
    answer = await post(endpoint.url, session({ trial: 6, [ATTEMPT]: 2 }));
    assert.deepEqual([answer.status, answer.body.error], [403, "the session has 9 rows, the most its plan of 8 trials can bring"]);
    // With one session held in memory, the others are read again from their files: still once each.
    assert.equal((await post(endpoint.url, fullRow({ [SESSION_ID]: ids[1] }))).body.duplicate, true);
    assert.equal((await post(endpoint.url, session({ trial: 1 }))).body.duplicate, true);
    assert.equal(rowsOf(path.join(where, `P01_s1_${ids[0]}.csv`)).length, 9);
  });

  test("a body that trickles in is cut at the timeout, a client that goes mid-body is one line, and neither stores", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "slow-"));
    const endpoint = await endpointServer({ folder: where, token: TOKEN, limits: { headersTimeoutMs: 300, requestTimeoutMs: 600 } });
    t.after(() => endpoint.close());
    const body = JSON.stringify(fullRow());
    const head = `POST /rows HTTP/1.1\r\nhost: x\r\ncontent-type: application/json\r\nauthorization: Bearer ${TOKEN}\r\ncontent-length: ${body.length}\r\n\r\n`;
    const talk = (send) => new Promise((resolve) => {
      const socket = net.connect(endpoint.port, "127.0.0.1");
      let heard = "";
      socket.on("data", (d) => { heard += d; });
      socket.on("close", () => resolve(heard));
      socket.on("error", () => {});
      socket.on("connect", () => send(socket));
    });
    // A byte every 100 ms: the whole request is not there within 600 ms.
    const started = Date.now();
    const heard = await talk((socket) => {
      socket.write(head);
      let k = 0;
      const timer = setInterval(() => (socket.destroyed ? clearInterval(timer) : socket.write(body[k++])), 100);
    });
    assert.match(heard, /^HTTP\/1\.1 408 /);
    assert.ok(Date.now() - started < 3000, `cut after ${Date.now() - started} ms`);
    // Half a body, then the client hangs up.
    await talk((socket) => {
      socket.write(head + body.slice(0, 50));
      setTimeout(() => socket.destroy(), 50);
    });
    await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(endpoint.lines.map((l) => l.replace(/\(.*\)/, "(…)")), [
      "ponzo endpoint: 127.0.0.1 dropped: its request was not whole within the time allowed",
      "ponzo endpoint: 127.0.0.1 POST dropped: the client went after 50 bytes of its row (…)",
    ]);
    assert.deepEqual(fs.readdirSync(where), []);
  });
});

describe("the endpoint keeps hostile rows out", () => {
  // Key fields must be what the data table says, participant IDs what the desktop takes.
  const refused = [
    ["a participant with a folder", { participant: "../up" }, /participant '\.\.\/up'/],
    ["a participant with a backslash", { participant: "p\\q" }, /participant 'p\\q'/],
    ["a hidden file's participant", { participant: ".hidden" }, /participant '\.hidden'/],
    ["a participant of 65 bytes", { participant: "x".repeat(65) }, /longer than 64 bytes/],
    ["a participant that is a formula", { participant: "=1+1" }, /starts with '='/],
    ["a participant that is a sum", { participant: "@SUM(1)" }, /starts with '@'/],
    ["a participant that is a number with a sign", { participant: "+1" }, /starts with '\+'/],
    ["a participant with a right-to-left override", { participant: "P01\u202Etxt" }, /format character \(U\+202E\)/],
    ["a participant with a zero-width space", { participant: "P\u200B01" }, /format character \(U\+200B\)/],
    ["a participant with a left-to-right mark", { participant: "\u200EP01" }, /format character \(U\+200E\)/],
    ["a participant that is a number", { participant: 1 }, /no participant text/],
    ["a session identity that is a path", { [SESSION_ID]: "../../etc/passwd" }, /session identity/],
    ["a session identity in capitals", { [SESSION_ID]: ID.toUpperCase() }, /session identity/],
    ["a session identity in a list", { [SESSION_ID]: [ID] }, /session identity/],
    ["a session number of 0", { session: 0 }, /session 0 is no session/],
    ["a session in a list", { session: [1] }, /session \[1\] is no session/],
    ["a session as text with a point", { session: "1.0" }, /session "1.0"/],
    ["a trial that is a path", { trial: "1/../2" }, /trial "1\/\.\.\/2"/],
    ["a trial in a list", { trial: [5] }, /trial \[5\] is no trial number/],
    ["a trial with a leading zero", { trial: "05" }, /trial "05"/],
    ["a trial of 1.5", { trial: 1.5 }, /trial 1\.5/],
    ["a trial that is true", { trial: true }, /trial true/],
    ["a trial with a blank", { trial: " 5" }, /trial " 5"/],
    ["an attempt in a list of lists", { [ATTEMPT]: [[1]] }, /attempt \[\[1\]\] is no attempt number/],
    ["no attempt", { [ATTEMPT]: undefined }, /attempt nothing/],
    ["a plan of trials as a list", { [PLANNED]: [8] }, /trials_planned \[8\]/],
    ["a plan beyond the limit", { [PLANNED]: 10001 }, /trials_planned 10001/],
    ["a column named as a formula", { "=cmd": 1 }, /column name "=cmd"/],
    ["values that read as jsPsych's header", { condition: "trial_type", block: "trial_index", ended_with: "time_elapsed" }, /would read as a header line/],
  ];
  test("refuses rows whose key fields are not typed as the data table says, or whose ID the desktop refuses, with the reason", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "hostile-"));
    const endpoint = await endpointServer({ folder: path.join(where, "rows"), token: TOKEN });
    t.after(() => endpoint.close());
    for (const [what, fields, message] of refused) {
      const answer = await post(endpoint.url, { ...fullRow(), ...fields });
      assert.equal(answer.status, 400, what);
      assert.match(answer.body.error, message, what);
    }
    const bodies = [
      ["a body beyond the limit", JSON.stringify(fullRow({ condition: "x".repeat(MAX_BODY_BYTES) })), "application/json", 413],
      ["JSON that is no object", "[1, 2]", "application/json", 400],
      ["CSV of two rows", csvOfRow(fullRow()) + csvOfRow(fullRow()), "text/csv", 400],
      ["CSV cut short", csvOfRow(fullRow()).slice(0, -3), "text/csv", 400],
      ["another kind of body", "participant=P01", "application/x-www-form-urlencoded", 415],
    ];
    for (const [what, body, type, status] of bodies) assert.equal((await post(endpoint.url, body, { type })).status, status, what);
    assert.deepEqual(fs.readdirSync(path.join(where, "rows")), []);
    // Each refusal one line, with no character that would reorder or hide what a terminal shows.
    assert.equal(endpoint.lines.length, refused.length + bodies.length);
    assert.ok(endpoint.lines.every((l) => !/[\u200b-\u200f\u202a-\u202e\n\r]/.test(l)));
  });

  // Texts a spreadsheet would run, and texts that only look so.
  const cells = [
    ["=HYPERLINK(\"http://x.example\",\"click\")", "'=HYPERLINK(\"http://x.example\",\"click\")"],
    ["+1+2", "'+1+2"], ["@SUM(1)", "'@SUM(1)"], ["-1+1", "'-1+1"], ["\tTAB", "'\tTAB"], ["\rCR", "'\rCR"],
    ["'=quoted", "''=quoted"], ["''", "'''"], ["-4", "-4"], ["+5", "+5"], ["-1.5e3", "-1.5e3"], ["'plain", "'plain"], ["a=b", "a=b"],
  ];
  test("a cell a spreadsheet would run is written with a leading apostrophe, and read back as sent", () => {
    for (const [sent, written] of cells) {
      assert.equal(cellText(sent), written, JSON.stringify(sent));
      assert.equal(cellValue(written), sent, JSON.stringify(sent));
    }
  });

  test("formula cells go through the endpoint and ponzo-report as sent; no cell of the file starts a formula", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "formulas-"));
    const endpoint = await endpointServer({ folder: where, token: TOKEN });
    t.after(() => endpoint.close());
    const names = ["=HYPERLINK(\"http://x.example\",\"c\")", "+1+2", "@SUM(1)", "'=quoted"];
    for (const [k, condition] of names.entries())
      assert.equal((await post(endpoint.url, fullRow({ trial: k + 1, condition, block: `-${condition}` }))).status, 200);
    const { records } = readFile(sessionFile(where));
    for (const fields of records) for (const cell of fields) assert.ok(!/^[=+@\t\r]/.test(cell) && !/^-[^\d]/.test(cell), cell);
    const { status, rows, errors } = report(where);
    assert.equal(status, 0, errors);
    assert.deepEqual([...new Set(rows.filter((r) => r.level === "participant").map((r) => r.condition))].sort(), [...names].sort());
  });
});

describe("ponzo-report on an endpoint's folder", () => {
  test("a refused file is named with its reason and left out; the rest is summarised; the status says so", async (t) => {
    const where = fs.mkdtempSync(path.join(folder, "mixed-"));
    const endpoint = await endpointServer({ folder: where, token: TOKEN });
    t.after(() => endpoint.close());
    for (let trial = 1; trial <= 2; trial++) assert.equal((await post(endpoint.url, fullRow({ trial, setting: 80 + trial }))).status, 200);
    // A session whose later rows came with a column more, under their own header.
    const id = "f".repeat(32);
    assert.equal((await post(endpoint.url, { ...fullRow({ [SESSION_ID]: id, setting: 90 }), participant: "P03" })).status, 200);
    assert.equal((await post(endpoint.url, { ...fullRow({ trial: 2, [SESSION_ID]: id, setting: 92 }), participant: "P03", added: "x" })).status, 200);
    // A file put there by someone else, in the endpoint's form but with a row that does not parse.
    const hostile = path.join(where, `P02_s1_${"e".repeat(32)}.csv`);
    const good = fs.readFileSync(sessionFile(where), "utf8");
    fs.writeFileSync(hostile, good.replace(/"84"|"82"/, '"not a number"'));
    const { status, printed, errors, rows } = report(where);
    assert.equal(status, 3, errors);
    assert.match(errors, new RegExp(`^ponzo-report: ${hostile.replaceAll("/", "\\/")}:\\d+: .*is no integer$`, "m"));
    assert.match(errors, /^ponzo-report: 1 file refused, left out of the summary$/m);
    assert.match(printed, /^2 files, 2 participants, 4 trials summarised$/m);
    assert.deepEqual(rows.filter((r) => r.level === "participant").map((r) => r.participant).sort(), ["P01", "P01", "P03", "P03"]);
  });
});
