// An endpoint that stores ponzo online's rows for a lab, to run behind the lab's own
// HTTPS server: one CSV file per session, PARTICIPANT_sSESSION_SESSIONID.csv.
//
// What it promises (docs/online.md, "A lab's own endpoint"):
// - A row is answered 2xx only once all of it is on the disk: every write's length
//   is checked and the file fsynced. A failed or short write (a full disk) cuts the
//   file back to its last whole row before the error is answered, so the browser
//   keeps the row and sends it again; a file cut by a crash is mended the same way
//   before the next row goes into it.
// - Only the study's pages are heard: the study token (--token-file) on every POST,
//   compared in constant time, and the page's Origin where --allow-origin names it;
//   limits on a participant's sessions, a session's rows and the sessions held in
//   memory; timeouts on headers and bodies; each refused or dropped client logged
//   as one line.
// - Nothing stored can harm a reader: the key fields typed strictly, participant
//   IDs by the desktop's rule, a cell that a spreadsheet would run as a formula
//   written with a leading apostrophe (ponzo-report reads it back unchanged).
// - Each row once by its key (participant, session identity, trial, attempt),
//   found again after a restart from the file's own key columns; a second row with
//   a stored key but other content is answered 409 with both rows' digests, logged,
//   and the first one kept.
//
//   node endpoint.mjs --folder DIR --token-file FILE [--port 8081] [--listen 127.0.0.1]
//                     [--allow-origin https://lab.example[,https://other.example]]
//
// The tests run the same code with faults injected (createEndpoint's `faults`).
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { hostColumns, participantProblem } from "./dist/core.js";
import { csvLine, parseCsv } from "./src/csv.js";

/** The largest body taken: a row is a few kilobytes. */
export const MAX_BODY_BYTES = 64 * 1024;

/** What the endpoint allows a client, unless its options say otherwise. */
export const DEFAULT_LIMITS = Object.freeze({
  maxBodyBytes: MAX_BODY_BYTES,
  // Sessions one participant ID may start here (each a file).
  sessionsPerParticipant: 20,
  // The largest plan a row may name (trials_planned); rows without it are held to it.
  maxTrials: 10000,
  // Rows a session may bring beyond its plan: trials run again after a reload.
  extraRows: 200,
  // Sessions whose keys are kept in memory; the others are read again from their file.
  sessionsHeld: 512,
  headersTimeoutMs: 10000,
  requestTimeoutMs: 30000,
  keepAliveTimeoutMs: 5000,
  maxConnections: 1024,
});

const SESSION_ID = /^[0-9a-f]{32}$/;
const MAX_SESSION = 999999;
const MAX_COUNT = 2 ** 31 - 1;
const SESSION_FILE = /^(.+)_s([1-9]\d{0,5})_([0-9a-f]{32})\.csv$/;

// Marks a socket whose request the server's own timeout ended (logged once, there),
// and one whose request's body is being read (a hang-up is logged by the handler).
const TIMED_OUT = Symbol("timed out");
const READING = Symbol("reading");

class Refusal extends Error {
  constructor(status, message, extra = {}) {
    super(message);
    this.status = status;
    this.extra = extra;
  }
}

// A write that did not reach the disk whole; the file is back at its last whole row.
class StorageFailure extends Error {}

// A whole number as the data table has it: a JSON number, or its decimal text with no
// sign, leading zero, point or blank. "[5]", "5.0", "05", true are none.
function wholeNumber(value, min, max) {
  let n = null;
  if (typeof value === "number") n = Number.isSafeInteger(value) ? value : null;
  else if (typeof value === "string" && /^(0|[1-9]\d{0,15})$/.test(value)) n = Number(value);
  return n !== null && n >= min && n <= max ? n : null;
}

// A value as the reason of a refusal shows it: JSON, so that "[5]" and 5 differ.
const shown = (value) => (value === undefined ? "nothing" : JSON.stringify(value));

/** The row's key and its session file's name, or a Refusal saying what is wrong. */
export function rowPlace(row, { maxTrials = DEFAULT_LIMITS.maxTrials } = {}) {
  const participant = row.participant;
  if (typeof participant !== "string" || participant === "") throw new Refusal(400, "the row has no participant text");
  // The participant names the file: the desktop's rule for names every system can hold.
  const problem = participantProblem(participant);
  if (problem) throw new Refusal(400, problem);
  const session = wholeNumber(row.session, 1, MAX_SESSION);
  if (session === null) throw new Refusal(400, `the session ${shown(row.session)} is no session number from 1 to ${MAX_SESSION}`);
  const id = row[hostColumns.sessionId];
  if (typeof id !== "string" || !SESSION_ID.test(id))
    throw new Refusal(400, `the ${hostColumns.sessionId} ${shown(id)} is no session identity (32 hexadecimal digits)`);
  const trial = wholeNumber(row.trial, 1, MAX_COUNT);
  if (trial === null) throw new Refusal(400, `the trial ${shown(row.trial)} is no trial number`);
  const attempt = wholeNumber(row[hostColumns.attempt], 1, MAX_COUNT);
  if (attempt === null) throw new Refusal(400, `the ${hostColumns.attempt} ${shown(row[hostColumns.attempt])} is no attempt number`);
  const plannedValue = row[hostColumns.trialsPlanned];
  let planned = null;
  if (plannedValue !== undefined && plannedValue !== null && plannedValue !== "") {
    planned = wholeNumber(plannedValue, 1, maxTrials);
    if (planned === null)
      throw new Refusal(400, `the ${hostColumns.trialsPlanned} ${shown(plannedValue)} is no number of trials from 1 to ${maxTrials}`);
  }
  if (trial > (planned ?? maxTrials)) throw new Refusal(400, `the trial ${trial} is beyond the plan of ${planned ?? maxTrials} trials`);
  return {
    participant, session, id, trial, attempt, planned,
    key: `${participant}/${id}/${trial}/${attempt}`,
    file: `${participant}_s${session}_${id}.csv`,
  };
}

// A text that a spreadsheet would take for a formula (= + - @, a tab or CR first),
// unless it is a plain number (-4 is an error in pixels, and is shown as one).
const FORMULA_START = /^[=+\-@\t\r]/;
const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
// Written with a leading apostrophe, the convention spreadsheets take for "this is
// text"; a text that starts with an apostrophe before such a character gets one
// more, so that the reader (ponzo-report) takes exactly one off and has the text as sent.
const NEEDS_MARK = /^'[=+\-@\t\r']/;

/** A cell's text as the endpoint writes it. */
export function cellText(value) {
  const text = value === null || value === undefined ? "" : typeof value === "object" ? JSON.stringify(value) : String(value);
  return (FORMULA_START.test(text) && !NUMBER.test(text)) || NEEDS_MARK.test(text) ? `'${text}` : text;
}

/** A cell as sent, from its text in the file (what ponzo-report does too). */
export function cellValue(text) {
  return NEEDS_MARK.test(text) ? text.slice(1) : text;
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

const JSPSYCH_HEADER = ["trial_type", "trial_index", "time_elapsed"];
const KEY_COLUMNS = ["participant", hostColumns.sessionId, "trial", hostColumns.attempt];
const digestOf = (names, cells) => crypto.createHash("sha256").update(csvLine(names) + csvLine(cells)).digest("hex");

// Where a header puts the key columns, or null for a line that is no header of ours.
function keyPlaces(names) {
  const places = KEY_COLUMNS.map((name) => names.indexOf(name));
  if (places.some((k) => k < 0) || new Set(names).size !== names.length) return null;
  return { participant: places[0], id: places[1], trial: places[2], attempt: places[3], planned: names.indexOf(hostColumns.trialsPlanned) };
}

// A line read under `header` is one of the session's rows when it has as many fields
// and the session's identity in the header's session_id column; anything else in an
// endpoint's file is a header. A row's values never decide it: the endpoint refuses
// a header that would read as a row (below), and every row it writes carries the
// session's identity, which no header can hold in that place.
const isSessionRow = (header, fields, id) => header !== null && fields.length === header.names.length && fields[header.places.id] === id;

// The bytes a file's text holds up to `length` characters.
const bytesOf = (text, length) => Buffer.byteLength(text.slice(0, length), "utf8");

function fsyncFolder(folder) {
  const fd = fs.openSync(folder, "r");
  try {
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
}

/**
 * The endpoint's request handler, storing into `folder`.
 *   token        the study's token, which every POST must carry ("authorization:
 *                Bearer TOKEN"); null: none asked (a trial on this machine, the tests)
 *   allowOrigin  "*" (any page), or the pages' origins (a list or one, comma-separated):
 *                a POST from another origin, or with none, is refused
 *   limits       beyond DEFAULT_LIMITS
 *   log          one line per refused or dropped client, per mended file (console.error)
 * faults (tests only): called with { number, key } for each row taken (number counts
 * from 1) and answers undefined, or { status } (answered without storing), { drop:
 * "before" } (the connection cut without storing), { drop: "after" } (stored, then
 * cut: the page never hears), or { wait: promise } (before storing, e.g. until a test
 * says). onRow (tests): called with { key, stored, number } once a row is handled.
 */
export function createEndpoint({
  folder, token = null, allowOrigin = "*", limits = {}, maxBodyBytes, log = (line) => console.error(line),
  faults = null, onRow = null,
}) {
  const limit = { ...DEFAULT_LIMITS, ...limits, ...(maxBodyBytes ? { maxBodyBytes } : {}) };
  const root = path.resolve(folder);
  fs.mkdirSync(root, { recursive: true });
  const origins = allowOrigin === "*" ? null : (Array.isArray(allowOrigin) ? allowOrigin : String(allowOrigin).split(","))
    .map((o) => o.trim()).filter(Boolean);
  const tokenDigest = token === null ? null : crypto.createHash("sha256").update(token, "utf8").digest();
  const sessions = new Map();  // file -> its state, the most recently used last
  let number = 0;

  const say = (line) => log(`ponzo endpoint: ${line.replace(/[\x00-\x1f\x7f-\x9f\u2028\u2029\u200b-\u200f\u202a-\u202e\u2066-\u2069]/g, "?")}`);

  // The sessions each participant has here, from the files found at the start.
  const sessionsOf = new Map();
  for (const name of fs.readdirSync(root)) {
    const match = SESSION_FILE.exec(name);
    if (match) sessionsOf.set(match[1], (sessionsOf.get(match[1]) ?? 0) + 1);
  }

  // A session file's state: its size up to the last whole row, its last header and
  // the key columns there, the stored rows' keys with their digests, and the rows'
  // count and plan. A row cut short at the end (a crash mid-write) is cut off first.
  const readSessionFile = (file, place) => {
    const state = { size: 0, header: null, keys: new Map(), rows: 0, planned: null };
    if (!fs.existsSync(file)) return state;
    const bytes = fs.readFileSync(file);
    // Not fatal here: a crash may have cut the last row inside a character; the whole
    // rows before it are checked as UTF-8 below.
    const text = new TextDecoder("utf-8").decode(bytes);
    let parsed;
    try {
      parsed = parseCsv(text);
    } catch (error) {
      throw new Error(`${path.basename(file)} is no CSV the endpoint wrote (${error.message}): rows for it wait until it is looked at`);
    }
    const whole = bytesOf(text, parsed.complete);
    try {
      new TextDecoder("utf-8", { fatal: true }).decode(bytes.subarray(0, whole));
    } catch {
      throw new Error(`${path.basename(file)} is not UTF-8: rows for it wait until it is looked at`);
    }
    for (const [k, fields] of parsed.records.entries()) {
      if (isSessionRow(state.header, fields, place.id)) {
        const at = state.header.places;
        const key = `${cellValue(fields[at.participant])}/${fields[at.id]}/${fields[at.trial]}/${fields[at.attempt]}`;
        if (!state.keys.has(key)) state.keys.set(key, digestOf(state.header.names, fields));
        state.rows += 1;
        if (state.planned === null && at.planned >= 0) state.planned = wholeNumber(fields[at.planned], 1, limit.maxTrials);
        continue;
      }
      const places = keyPlaces(fields);
      if (!places) throw new Error(`${path.basename(file)}: line ${k + 1} is neither a header nor a row of the session: rows for it wait until it is looked at`);
      state.header = { names: fields, places };
    }
    if (whole < bytes.length) {
      // As the desktop's resume does: the part of a row cut short goes; the browser
      // still holds that row (it was never acknowledged) and sends it again.
      fs.truncateSync(file, whole);
      const fd = fs.openSync(file, "r+");
      try {
        fs.fsyncSync(fd);
      } finally {
        fs.closeSync(fd);
      }
      say(`mended ${path.basename(file)}: ${bytes.length - whole} bytes of a row cut short were cut off`);
    }
    state.size = whole;
    return state;
  };

  // Files cut short by a crash (their last byte no line end) are mended now, before
  // any row comes; a cut that ends on a line end inside a field is found when its
  // session's next row comes.
  for (const name of fs.readdirSync(root)) {
    const match = SESSION_FILE.exec(name);
    if (!match) continue;
    const file = path.join(root, name);
    try {
      const { size } = fs.statSync(file);
      if (size === 0) continue;
      const last = Buffer.alloc(1);
      const fd = fs.openSync(file, "r");
      try {
        fs.readSync(fd, last, 0, 1, size - 1);
      } finally {
        fs.closeSync(fd);
      }
      if (last[0] !== 0x0a) readSessionFile(file, { id: match[3] });
    } catch (error) {
      say(`${name} cannot be mended: ${error.message}`);
    }
  }

  const stateOf = (file, place) => {
    let state = sessions.get(file);
    if (state) {
      sessions.delete(file);
    } else {
      state = readSessionFile(file, place);
      while (sessions.size >= limit.sessionsHeld) sessions.delete(sessions.keys().next().value);
    }
    sessions.set(file, state);
    return state;
  };

  // Appends `text` whole and fsyncs, or cuts the file back to `size` and throws.
  const appendWhole = (file, text, size, created) => {
    const bytes = Buffer.from(text, "utf8");
    const fd = fs.openSync(file, "a");
    let written = 0;
    try {
      try {
        while (written < bytes.length) {
          const n = fs.writeSync(fd, bytes, written, bytes.length - written);
          if (n <= 0) throw new Error(`a write took ${n} of ${bytes.length - written} bytes`);
          written += n;
        }
        fs.fsyncSync(fd);
        if (created) fsyncFolder(path.dirname(file));
      } catch (error) {
        let mended = true;
        try {
          fs.ftruncateSync(fd, size);
          fs.fsyncSync(fd);
        } catch {
          mended = false;
        }
        const why = `${error.code ?? error.message}${written ? ` after ${written} of ${bytes.length} bytes` : ""}`;
        throw new StorageFailure(mended ? `${why}; the file is back at its last whole row` : `${why}; the file could not be cut back yet, and is mended before its next row`);
      }
    } finally {
      fs.closeSync(fd);
    }
  };

  const store = (place, row) => {
    const file = path.join(root, place.file);
    // Belt and braces beside the name rule: the file is one directly in the folder.
    if (path.dirname(file) !== root) throw new Refusal(400, "the row's participant cannot name a file");
    const names = Object.keys(row);
    for (const name of names)
      if (name === "" || FORMULA_START.test(name) || name.startsWith("'"))
        throw new Refusal(400, `the column name ${shown(name)} is empty or starts as a spreadsheet's formula`);
    const cells = names.map((name) => cellText(row[name]));
    // jsPsych's data name these three in every header line: a row holding all three as
    // values would read as a header to a reader of jsPsych's data (ponzo-report).
    if (JSPSYCH_HEADER.every((name) => cells.includes(name)))
      throw new Refusal(400, `the row's values name ${JSPSYCH_HEADER.join(", ")}, and would read as a header line`);
    const digest = digestOf(names, cells);
    const created = !fs.existsSync(file);
    if (created && (sessionsOf.get(place.participant) ?? 0) >= limit.sessionsPerParticipant)
      throw new Refusal(403, `the participant has ${limit.sessionsPerParticipant} sessions here already`);
    const state = stateOf(file, place);
    const stored = state.keys.get(place.key);
    if (stored !== undefined) {
      if (stored === digest) return false;
      throw new Refusal(409, `a row of key ${place.key} is stored already, with other content`, { stored, sent: digest });
    }
    const planned = state.planned ?? place.planned ?? limit.maxTrials;
    if (place.trial > planned) throw new Refusal(400, `the trial ${place.trial} is beyond the plan of ${planned} trials`);
    if (state.rows >= planned + limit.extraRows)
      throw new Refusal(403, `the session has ${state.rows} rows, the most its plan of ${planned} trials can bring`);
    const sameHeader = state.header && state.header.names.length === names.length && state.header.names.every((n, k) => n === names[k]);
    if (!sameHeader && state.header && isSessionRow(state.header, names, place.id))
      throw new Refusal(400, "the row's column names would read as a row of the session");
    // One write: a header line only for the file's first row, or for a row whose
    // columns differ (read as jsPsych's data joined end to end).
    const text = (sameHeader ? "" : csvLine(names)) + csvLine(cells);
    try {
      appendWhole(file, text, state.size, created);
    } catch (error) {
      // Read from the disk again next time: what is there is the truth.
      sessions.delete(file);
      if (created) {
        try {
          if (fs.statSync(file).size === 0) fs.unlinkSync(file);
        } catch {
          // Left: an empty file holds no row and is read as none.
        }
      }
      throw error;
    }
    if (created) sessionsOf.set(place.participant, (sessionsOf.get(place.participant) ?? 0) + 1);
    state.size += Buffer.byteLength(text, "utf8");
    if (!sameHeader) state.header = { names, places: keyPlaces(names) };
    state.keys.set(place.key, digest);
    state.rows += 1;
    state.planned ??= place.planned;
    return true;
  };

  const corsHeaders = (request) => {
    const origin = request.headers.origin;
    if (!origins) return { "access-control-allow-origin": "*" };
    return origins.includes(origin) ? { "access-control-allow-origin": origin, vary: "origin" } : { vary: "origin" };
  };

  const answer = (request, response, status, body, headers = {}) => {
    if (response.headersSent || response.destroyed) return;
    response.writeHead(status, {
      "content-type": "application/json; charset=utf-8",
      "cache-control": "no-store",
      ...corsHeaders(request),
      ...headers,
    });
    response.end(`${JSON.stringify(body)}\n`);
  };

  // The token compared in constant time: both hashed to the same length first.
  const tokenGiven = (request) => {
    if (tokenDigest === null) return true;
    const match = /^Bearer ([\x21-\x7e]+)$/.exec(request.headers.authorization ?? "");
    if (!match) return false;
    return crypto.timingSafeEqual(crypto.createHash("sha256").update(match[1], "utf8").digest(), tokenDigest);
  };

  return async function handle(request, response) {
    // Kept now: a socket that is gone has no address left to log.
    const remote = request.socket.remoteAddress ?? "?";
    const who = () => `${remote} ${request.method}`;
    const refuse = (status, message, headers, extra = {}) => {
      say(`${who()} ${status}: ${message}`);
      answer(request, response, status, { error: message, ...extra }, headers);
    };
    if (request.method === "OPTIONS") {
      if (origins && !origins.includes(request.headers.origin)) {
        refuse(403, `a page of the origin ${shown(request.headers.origin)}, which this endpoint does not serve`);
        return;
      }
      response.writeHead(204, {
        ...corsHeaders(request),
        "access-control-allow-methods": "POST, OPTIONS",
        "access-control-allow-headers": "content-type, authorization",
        "access-control-max-age": "600",
      });
      response.end();
      return;
    }
    if (request.method !== "POST") {
      refuse(405, "rows are POSTed", { allow: "POST, OPTIONS" });
      return;
    }
    // The origin the browser names; anything but a browser can name any, which is
    // why the token is the check that counts.
    if (origins && !origins.includes(request.headers.origin)) {
      refuse(403, `a POST from the origin ${shown(request.headers.origin)}, which this endpoint does not serve`, { connection: "close" });
      request.resume();
      return;
    }
    if (!tokenGiven(request)) {
      refuse(401, "the study's token is missing or wrong", { "www-authenticate": "Bearer", connection: "close" });
      request.resume();
      return;
    }
    const declared = Number(request.headers["content-length"]);
    if (declared > limit.maxBodyBytes) {
      refuse(413, `a row of more than ${limit.maxBodyBytes} bytes`, { connection: "close" });
      request.resume();
      return;
    }
    const chunks = [];
    let size = 0;
    try {
      try {
        request.socket[READING] = true;
        for await (const chunk of request) {
          size += chunk.length;
          if (size > limit.maxBodyBytes) throw new Refusal(413, `a row of more than ${limit.maxBodyBytes} bytes`);
          chunks.push(chunk);
        }
      } catch (error) {
        if (error instanceof Refusal) throw error;
        // The client went (or the server's timeout cut it) before its body was whole: no answer can reach it.
        if (!request.socket[TIMED_OUT]) say(`${who()} dropped: the client went after ${size} bytes of its row (${error.code ?? error.message})`);
        return;
      }
      if (!request.complete) {
        if (!request.socket[TIMED_OUT]) say(`${who()} dropped: the client went after ${size} bytes of its row`);
        return;
      }
      request.socket[READING] = false;
      const row = readRow(request.headers["content-type"], Buffer.concat(chunks));
      const place = rowPlace(row, limit);
      const fault = faults?.({ number: ++number, key: place.key });
      if (fault?.wait) await fault.wait;
      if (fault?.status) {
        answer(request, response, fault.status, { error: "a fault injected by the test" });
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
      answer(request, response, 200, { key: place.key, ...(stored ? {} : { duplicate: true }) });
    } catch (error) {
      if (error instanceof Refusal) {
        // The rest of a body too large is not read: the connection goes with the answer.
        refuse(error.status, error.message, error.status === 413 ? { connection: "close" } : {}, error.extra);
      } else if (error instanceof StorageFailure) {
        refuse(503, `the row could not be stored: ${error.message}`, { "retry-after": "10" });
      } else {
        say(`${who()} 500: ${error.message}`);
        answer(request, response, 500, { error: "the row could not be stored" });
      }
    }
  };
}

/**
 * An HTTP server for the endpoint at /rows, with its own timeouts and limits (the
 * HTTPS server in front has its own too): headers within headersTimeoutMs, the whole
 * request within requestTimeoutMs, idle connections closed after keepAliveTimeoutMs.
 */
export function createEndpointServer(options) {
  const limit = { ...DEFAULT_LIMITS, ...options.limits };
  const log = options.log ?? ((line) => console.error(line));
  const handle = createEndpoint({ ...options, log });
  const server = http.createServer({
    headersTimeout: limit.headersTimeoutMs,
    requestTimeout: limit.requestTimeoutMs,
    keepAliveTimeout: limit.keepAliveTimeoutMs,
    // How often the timeouts are looked at: a tenth of the shorter one.
    connectionsCheckingInterval: Math.max(50, Math.min(limit.headersTimeoutMs, limit.requestTimeoutMs) / 10),
  }, (request, response) => {
    if (new URL(request.url, "http://localhost").pathname !== "/rows") {
      log(`ponzo endpoint: ${request.socket.remoteAddress ?? "?"} ${request.method} 404: no such address`);
      response.writeHead(404, { "content-type": "text/plain", connection: "close" }).end("rows are POSTed to /rows\n");
      return;
    }
    handle(request, response);
  });
  server.maxConnections = limit.maxConnections;
  // A client that sends no request Node can read, or too slowly: one line, one answer.
  server.on("clientError", (error, socket) => {
    const timedOut = error.code === "ERR_HTTP_REQUEST_TIMEOUT";
    const hungUp = error.code === "ECONNRESET" || error.code === "HPE_INVALID_EOF_STATE";
    if (hungUp && socket[READING]) {
      // The handler reading the body says so.
    } else {
      socket[TIMED_OUT] = true;
      const why = timedOut ? "its request was not whole within the time allowed"
        : hungUp ? "the client went before its request was whole" : `a request that is no HTTP (${error.code ?? error.message})`;
      log(`ponzo endpoint: ${socket.remoteAddress ?? "?"} dropped: ${why}`);
    }
    if (socket.writable && !socket.destroyed)
      socket.end(`HTTP/1.1 ${timedOut ? "408 Request Timeout" : "400 Bad Request"}\r\nconnection: close\r\ncontent-length: 0\r\n\r\n`);
    socket.destroy();
  });
  return server;
}

/** The study token in `file`: one line of at least 16 visible ASCII characters. */
export function readToken(file) {
  const text = fs.readFileSync(file, "utf8").replace(/\r?\n$/, "");
  if (!/^[\x21-\x7e]{16,}$/.test(text))
    throw new Error(`${file}: a study token is one line of at least 16 visible ASCII characters (no blanks)`);
  return text;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const k = args.indexOf(name);
    return k < 0 ? fallback : args[k + 1];
  };
  const usage = "usage: node endpoint.mjs --folder DIR (--token-file FILE | --no-token) [--port N] [--listen ADDRESS] [--allow-origin ORIGIN[,ORIGIN...]]";
  const folder = option("--folder", null);
  const tokenFile = option("--token-file", null);
  if (!folder || (!tokenFile && !args.includes("--no-token"))) {
    console.error(usage);
    process.exit(2);
  }
  let token = null;
  if (tokenFile) {
    try {
      token = readToken(tokenFile);
      if (process.platform !== "win32" && (fs.statSync(tokenFile).mode & 0o077))
        console.error(`ponzo endpoint: ${tokenFile} can be read by others than its owner (chmod 600 it)`);
    } catch (error) {
      console.error(`ponzo endpoint: ${error.message}`);
      process.exit(2);
    }
  }
  const server = createEndpointServer({ folder, token, allowOrigin: option("--allow-origin", "*") });
  const port = Number(option("--port", 8081));
  const listen = option("--listen", "127.0.0.1");
  server.listen(port, listen, () => {
    console.log(`ponzo endpoint: rows POSTed to http://${listen}:${server.address().port}/rows are stored in ${path.resolve(folder)}` +
      (token === null ? " (no token asked: anyone who reaches this address can post)" : ""));
  });
}
