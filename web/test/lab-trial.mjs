// A lab's trial of ponzo online with its endpoint, run by hand (as root, for the
// small disk), not by the test suite:
//
//   PONZO_REPORT=build/src/report/ponzo-report node web/test/lab-trial.mjs
//
// The endpoint is started as a lab starts it (node endpoint.mjs --token-file ...) on
// a 256 KiB tmpfs, behind the example page served from another origin; a session
// runs in Chromium; the disk is filled while trial 1 is shown (the session's rows
// are small: once its file has its first block, a whole session fits in it) and
// freed after trial 3; then
// a POST without the token, and ponzo-report on a copy of the folder with a hostile
// file beside the session's. It prints what it saw.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { launch, serve, waitShown, webRoot } from "./browser.js";
import { parseCsv } from "../src/csv.js";

const say = (line) => console.log(`lab-trial: ${line}`);
const until = async (check, what, ms = 30000) => {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`not within ${ms} ms: ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
};

const root = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-lab-trial-"));
const disk = path.join(root, "disk");
fs.mkdirSync(disk);
execFileSync("mount", ["-t", "tmpfs", "-o", "size=256k", "tmpfs", disk]);
const rows = path.join(disk, "rows");
const tokenFile = path.join(root, "token");
const token = "lab-trial-token-4f1c9a7e2b";
fs.writeFileSync(tokenFile, `${token}\n`, { mode: 0o600 });

const server = await serve();
const endpointPort = 18000 + (process.pid % 1000);
const endpoint = spawn(process.execPath, [path.join(webRoot, "endpoint.mjs"), "--folder", rows, "--token-file", tokenFile,
  "--port", String(endpointPort), "--allow-origin", server.url], { stdio: ["ignore", "pipe", "pipe"] });
let log = "";
endpoint.stdout.on("data", (d) => { log += d; });
endpoint.stderr.on("data", (d) => { log += d; });
await until(() => /are stored in/.test(log), "the endpoint started");
const url = `http://127.0.0.1:${endpointPort}/rows`;
say(`endpoint: ${log.trim()}`);

const chromium = await launch();
let filler = null;
try {
  const page = await chromium.browser.newPage();
  await page.goto(`${server.url}/example/?quick=1&participant=LAB1&seed=7&host=${encodeURIComponent(url)}&host_token=${token}`);
  const file = () => fs.readdirSync(rows).find((f) => f.endsWith(".csv"));
  // The file's rows as the endpoint reads them: a header, then rows of the session.
  const stored = () => {
    if (!file()) return { trials: [], whole: true, lines: 0 };
    const { records, cutShort } = parseCsv(fs.readFileSync(path.join(rows, file()), "utf8"));
    let header = null;
    const trials = [];
    let garbled = 0;
    for (const fields of records) {
      if (header && fields.length === header.length) trials.push(Number(fields[header.indexOf("trial")]));
      else if (fields.includes("session_id")) header = fields;
      else garbled += 1;
    }
    return { trials, whole: cutShort === null && garbled === 0, lines: records.length };
  };
  const runTrial = async () => {
    await waitShown(page);
    const shown = await page.$(".ponzo-row");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    await page.waitForFunction((row) => !row.isConnected, {}, shown);
  };
  for (let trial = 1; trial <= 8; trial++) {
    if (trial === 1) {
      await waitShown(page);
      // The disk fills up: another program's file takes every byte left.
      filler = path.join(disk, "filler");
      const fd = fs.openSync(filler, "w");
      try {
        for (;;) fs.writeSync(fd, Buffer.alloc(512, 0x78));
      } catch (error) {
        if (error.code !== "ENOSPC") throw error;
      } finally {
        fs.closeSync(fd);
      }
      say(`disk full while trial 1 is shown: ${execFileSync("df", ["-k", disk]).toString().trim().split("\n")[1]}`);
    }
    await runTrial();
    if (trial === 3) {
      await new Promise((r) => setTimeout(r, 1500));
      const now = stored();
      say(`while full, after trial ${trial}: the file holds ${now.trials.length ? `trials ${now.trials.join(", ")}` : "no row (no file was left for the session)"} (${now.whole ? "every line whole" : "A LINE GARBLED OR CUT"}); the outbox holds ${await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes("/outbox/")).length)} rows`);
      fs.rmSync(filler);
      filler = null;
      say(`disk freed after trial ${trial}`);
    }
  }
  await page.waitForFunction(() => /Thank you/.test(document.body.textContent), { timeout: 60000 });
  await until(() => stored().trials.length >= 8, "all 8 trials stored", 60000);
  const end = stored();
  const counts = end.trials.reduce((m, t) => m.set(t, (m.get(t) ?? 0) + 1), new Map());
  say(`at the end: ${file()} holds ${end.trials.length} rows, trials ${[...counts.keys()].sort((a, b) => a - b).join(", ")}, each ${[...new Set(counts.values())].join("/")} time(s); ${end.whole ? "every line whole" : "A LINE GARBLED OR CUT"}; outbox ${await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes("/outbox/")).length)} rows; page says: ${(await page.evaluate(() => document.body.textContent)).replace(/\s+/g, " ").trim().slice(0, 120)}`);

  // A stranger's POST: no token.
  const row = JSON.parse(await page.evaluate(() => JSON.stringify(window.ponzo.session.rows[0])));
  const stranger = await fetch(url, { method: "POST", headers: { "content-type": "application/json", origin: server.url }, body: JSON.stringify({ ...row, trial: 9 }) });
  say(`POST without the token: ${stranger.status} ${await stranger.text()}`.trim());

  // ponzo-report on the folder with a hostile file beside the session's.
  const folder = path.join(root, "for-report");
  fs.mkdirSync(folder);
  fs.copyFileSync(path.join(rows, file()), path.join(folder, file()));
  const hostile = `P666_s1_${"a".repeat(32)}.csv`;
  const text = fs.readFileSync(path.join(rows, file()), "utf8").replaceAll("LAB1", "P666");
  fs.writeFileSync(path.join(folder, hostile), text.replace(/\r\n"P666"/, '\r\n"P666","=HYPERLINK(""http://x.example"")"'));
  const report = spawnSync(process.env.PONZO_REPORT ?? path.join(webRoot, "..", "build", "src", "report", "ponzo-report"), [folder]);
  say(`ponzo-report ${folder}: exit ${report.status}`);
  for (const line of `${report.stderr}${report.stdout}`.trim().split("\n").slice(0, 8)) say(`  ${line}`);
} finally {
  await chromium.close();
  server.close();
  endpoint.kill();
  if (filler) fs.rmSync(filler, { force: true });
  say(`the endpoint's log:\n${log.trim()}`);
  execFileSync("umount", ["-l", disk]);
  fs.rmSync(root, { recursive: true, force: true });
}
