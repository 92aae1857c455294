// An endpoint that stores ponzo online's rows as they are sent, for a lab to run
// behind its own HTTPS server (or as it is, on this machine): one CSV file per
// session, PARTICIPANT_sSESSION_SESSIONID.csv, each row appended in one write and
// flushed to the disk before the answer, the header written once, and a row that
// arrives a second time (same key: participant, session identity, trial, attempt)
// acknowledged again but not stored again. docs/online.md says what it answers.
//
//   node endpoint.mjs --folder DIR [--port 8081] [--allow-origin https://lab.example]
//
// The tests run the same code with faults injected (createEndpoint's `faults`).
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { hostColumns, participantProblem } from "./dist/core.js";
import { csvLine, parseCsv } from "./src/csv.js";

/** The largest body taken: a row is a few kilobytes. */
export const MAX_BODY_BYTES = 64 * 1024;

const SESSION_ID = /^[0-9a-f]{32}$/;
const MAX_SESSION = 999999;

class Refusal extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// The header of jsPsych's data names these three in every row (as the report tells its files).
const isHeader = (fields) => ["trial_type", "trial_index", "time_elapsed"].every((name) => fields.includes(name));

// A whole number from min to max, given as a number or its decimal text.
function wholeNumber(value, min, max) {
  const text = String(value ?? "");
  if (!/^\d{1,16}$/.test(text)) return null;
  const n = Number(text);
  return n >= min && n <= max ? n : null;
}

/** The row's key and its session file's name, or a Refusal saying what is wrong. */
export function rowPlace(row) {
  const participant = row.participant;
  if (typeof participant !== "string" || participant === "") throw new Refusal(400, "the row has no participant");
  // The participant names the file: the desktop's rule for names every system can hold.
  const problem = participantProblem(participant);
  if (problem) throw new Refusal(400, problem);
  const session = wholeNumber(row.session, 1, MAX_SESSION);
  if (session === null) throw new Refusal(400, `the session '${row.session}' is no session number from 1 to ${MAX_SESSION}`);
  const id = row[hostColumns.sessionId];
  if (typeof id !== "string" || !SESSION_ID.test(id))
    throw new Refusal(400, `the ${hostColumns.sessionId} '${id}' is no session identity (32 hexadecimal digits)`);
  const trial = wholeNumber(row.trial, 1, 2 ** 31 - 1);
  if (trial === null) throw new Refusal(400, `the trial '${row.trial}' is no trial number`);
  const attempt = wholeNumber(row[hostColumns.attempt], 1, 2 ** 31 - 1);
  if (attempt === null) throw new Refusal(400, `the ${hostColumns.attempt} '${row[hostColumns.attempt]}' is no attempt number`);
  return { key: `${participant}/${id}/${trial}/${attempt}`, file: `${participant}_s${session}_${id}.csv` };
}

// The row a request's body holds: JSON (an object of columns) or CSV (a header line and a row).
function readRow(type, body) {
  const mediaType = (type ?? "").split(";")[0].trim().toLowerCase();
  let text;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(body);
  } catch {
    throw new Refusal(400, "the body is not UTF-8");
  }
  if (mediaType === "application/json") {
    let row;
    try {
      row = JSON.parse(text);
    } catch (error) {
      throw new Refusal(400, `the body is no JSON: ${error.message}`);
    }
    if (!row || typeof row !== "object" || Array.isArray(row)) throw new Refusal(400, "the body is no JSON object of columns");
    return row;
  }
  if (mediaType === "text/csv") {
    let parsed;
    try {
      parsed = parseCsv(text);
    } catch (error) {
      throw new Refusal(400, `the body is no CSV: ${error.message}`);
    }
    const [names, values] = parsed.records;
    if (parsed.records.length !== 2 || parsed.cutShort || names.length !== values.length || new Set(names).size !== names.length)
      throw new Refusal(400, "the body is not one header line and one row of as many fields, each with its line end");
    return Object.fromEntries(names.map((name, k) => [name, values[k]]));
  }
  throw new Refusal(415, `rows are taken as application/json or text/csv, not '${mediaType}'`);
}

// A session's file: its keys and last header, read once from the disk, then kept.
function readSessionFile(file) {
  const state = { keys: new Set(), header: null };
  if (!fs.existsSync(file)) return state;
  const { records, cutShort } = parseCsv(fs.readFileSync(file, "utf8"));
  if (cutShort) throw new Error(`${file} ends in a line cut short: mend it by hand before rows are added`);
  for (const fields of records) {
    if (isHeader(fields)) {
      state.header = fields;
      continue;
    }
    if (!state.header) continue;
    const row = Object.fromEntries(state.header.map((name, k) => [name, fields[k]]));
    try {
      state.keys.add(rowPlace(row).key);
    } catch {
      // Not a row this endpoint wrote: left as it is.
    }
  }
  return state;
}

/**
 * The endpoint's request handler, storing into `folder`. allowOrigin: the page's
 * origin, sent back for the browser's cross-origin check ("*": any). faults (tests
 * only): called with { number, key } for each row taken (number counts from 1) and
 * answers undefined, or { status } (answered without storing), { drop: "before" }
 * (the connection cut without storing), { drop: "after" } (stored, then cut: the
 * page never hears), or { wait: promise } (before storing, e.g. until a test says).
 * onRow (tests): called with { key, stored, number } once a row is handled.
 */
export function createEndpoint({ folder, allowOrigin = "*", maxBodyBytes = MAX_BODY_BYTES, faults = null, onRow = null }) {
  const root = path.resolve(folder);
  fs.mkdirSync(root, { recursive: true });
  const sessions = new Map();
  let number = 0;

  const answer = (response, status, body) => {
    response.writeHead(status, {
      "content-type": "application/json; charset=utf-8",
      "cache-control": "no-store",
      "access-control-allow-origin": allowOrigin,
      vary: "origin",
    });
    response.end(`${JSON.stringify(body)}\n`);
  };

  const store = (place, row) => {
    const file = path.join(root, place.file);
    // Belt and braces beside the name rule: the file is one directly in the folder.
    if (path.dirname(file) !== root) throw new Refusal(400, "the row's participant cannot name a file");
    let state = sessions.get(file);
    if (!state) {
      state = readSessionFile(file);
      sessions.set(file, state);
    }
    if (state.keys.has(place.key)) return false;
    const names = Object.keys(row);
    const sameHeader = state.header && state.header.length === names.length && state.header.every((n, k) => n === names[k]);
    // One write: a header line only for the file's first row, or for a row whose
    // columns differ (read as jsPsych's data joined end to end).
    const text = (sameHeader ? "" : csvLine(names)) + csvLine(names.map((name) => row[name]));
    const fd = fs.openSync(file, "a");
    try {
      fs.writeSync(fd, text);
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    state.header = names;
    state.keys.add(place.key);
    return true;
  };

  return async function handle(request, response) {
    if (request.method === "OPTIONS") {
      response.writeHead(204, {
        "access-control-allow-origin": allowOrigin,
        "access-control-allow-methods": "POST, OPTIONS",
        "access-control-allow-headers": "content-type",
        "access-control-max-age": "600",
        vary: "origin",
      });
      response.end();
      return;
    }
    if (request.method !== "POST") {
      answer(response, 405, { error: "rows are POSTed" });
      return;
    }
    const chunks = [];
    let size = 0;
    try {
      for await (const chunk of request) {
        size += chunk.length;
        if (size > maxBodyBytes) throw new Refusal(413, `a row of more than ${maxBodyBytes} bytes`);
        chunks.push(chunk);
      }
      const row = readRow(request.headers["content-type"], Buffer.concat(chunks));
      const place = rowPlace(row);
      const fault = faults?.({ number: ++number, key: place.key });
      if (fault?.wait) await fault.wait;
      if (fault?.status) {
        answer(response, fault.status, { error: "a fault injected by the test" });
        return;
      }
      if (fault?.drop === "before") {
        request.socket.destroy();
        return;
      }
      const stored = store(place, row);
      onRow?.({ key: place.key, stored, number });
      if (fault?.drop === "after") {
        request.socket.destroy();
        return;
      }
      answer(response, 200, { key: place.key, ...(stored ? {} : { duplicate: true }) });
    } catch (error) {
      if (error instanceof Refusal) {
        // The rest of a body too large is not read: the connection goes with the answer.
        if (error.status === 413) response.setHeader("connection", "close");
        answer(response, error.status, { error: error.message });
      } else {
        console.error(`ponzo endpoint: ${error.stack ?? error}`);
        answer(response, 500, { error: "the row could not be stored" });
      }
    }
  };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const k = args.indexOf(name);
    return k < 0 ? fallback : args[k + 1];
  };
  const folder = option("--folder", null);
  if (!folder) {
    console.error("usage: node endpoint.mjs --folder DIR [--port N] [--allow-origin ORIGIN] [--listen ADDRESS]");
    process.exit(2);
  }
  const handle = createEndpoint({ folder, allowOrigin: option("--allow-origin", "*") });
  const server = http.createServer((request, response) => {
    if (new URL(request.url, "http://localhost").pathname !== "/rows") {
      response.writeHead(404, { "content-type": "text/plain" }).end("rows are POSTed to /rows\n");
      return;
    }
    handle(request, response);
  });
  const port = Number(option("--port", 8081));
  const listen = option("--listen", "127.0.0.1");
  server.listen(port, listen, () => {
    console.log(`ponzo endpoint: rows POSTed to http://${listen}:${server.address().port}/rows are stored in ${path.resolve(folder)}`);
  });
}
