// ponzo's own code in WebAssembly: the painting, the parameter table, the conditions
// reader and the trial plan, the very sources the desktop program is built from. This
// module only moves texts and numbers in and out; every rule lives in the C++.
//
// The module is compiled synchronously when this file loads (it is small), so the
// plugin can take its parameters from the table before jsPsych reads them.
import wasmBytes from "../build/ponzo.wasm";

const RASTER_SIZE = 400;
const RGBA_BYTES = RASTER_SIZE * RASTER_SIZE * 4;

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { fatal: false });

/** An input the desktop program refuses, with the desktop's own message. */
export class PonzoError extends Error {
  constructor(fields) {
    super(fields.message);
    this.name = "PonzoError";
    /** "EConvertError" (a value that is no integer), "TableError", "UsageError" (a session option) or "Error". */
    this.type = fields.type;
    /** The text the desktop's error box and ponzo-render show. */
    this.boxText = fields.boxText ?? fields.message;
    if (fields.type === "TableError") {
      this.line = fields.line;
      this.column = fields.column;
      this.problem = fields.problem;
      this.text = fields.text;
    }
  }
}

// Reads the flat records the C++ side writes: integers as four bytes little-endian,
// texts as their byte count and bytes.
class Reader {
  constructor(memory, offset) {
    this.view = new DataView(memory.buffer);
    this.bytes = new Uint8Array(memory.buffer);
    this.offset = offset;
  }
  int() {
    const v = this.view.getInt32(this.offset, true);
    this.offset += 4;
    return v;
  }
  text() {
    const n = this.view.getUint32(this.offset, true);
    const t = decoder.decode(this.bytes.subarray(this.offset + 4, this.offset + 4 + n));
    this.offset += 4 + n;
    return t;
  }
}

const wasmModule = new WebAssembly.Module(wasmBytes);

function instantiate() {
  const instance = new WebAssembly.Instance(wasmModule, {});
  instance.exports._initialize();
  return { exports: instance.exports, errorBuffer: instance.exports.ponzo_error_buffer() };
}

let wasm = instantiate();

// A C++ throw traps the instance (see web/wasm/throw.cpp): the exception waits in the
// error buffer. Its stack is left mid-call, so the next call gets a fresh instance.
function call(name, ...args) {
  try {
    return wasm.exports[name](...args);
  } catch (e) {
    if (!(e instanceof WebAssembly.RuntimeError)) throw e;
    const { exports, errorBuffer } = wasm;
    wasm = instantiate();
    const r = new Reader(exports.memory, errorBuffer);
    const size = r.int();
    if (size < 8) throw new PonzoError({ type: "Error", message: `ponzo's WebAssembly stopped: ${e.message}` });
    const type = r.text();
    const message = r.text();
    if (type === "TableError") {
      const line = r.int(), column = r.int();
      const problem = r.text(), boxText = r.text(), text = r.text();
      throw new PonzoError({ type, message, line, column, problem, boxText: boxText || message, text });
    }
    if (type === "EConvertError") throw new PonzoError({ type, message, boxText: r.text() });
    throw new PonzoError({ type, message });
  }
}

// A text, or bytes as read from a file (a table need not be UTF-8; the C++ says so).
function put(text) {
  const bytes = text instanceof Uint8Array ? text : encoder.encode(text);
  const at = wasm.exports.ponzo_in(bytes.length);
  new Uint8Array(wasm.exports.memory.buffer, at, bytes.length).set(bytes);
  return bytes.length;
}

function output() {
  return new Reader(wasm.exports.memory, wasm.exports.ponzo_out_ptr());
}

function readParameterTable() {
  call("ponzo_parameter_table");
  const r = output();
  const count = r.int();
  const fieldCount = r.int();
  const rows = [];
  for (let id = 0; id < count; id++) {
    rows.push(Object.freeze({
      id,
      column: r.text(),
      option: r.text(),
      defaultText: r.text(),
      field: r.text(),
      meaning: r.text(),
    }));
  }
  return { rows: Object.freeze(rows), fieldCount };
}

const table = readParameterTable();

/**
 * The stimulus parameters, described once in the C++: id, column (the data file's and
 * the conditions table's name), option (ponzo-render's), defaultText (the window's
 * start-up text), field (the window's control) and meaning. In the data file's order.
 */
export const parameterTable = table.rows;

/** The parameters a trial's fields hold (the first rows): kind .. lower_row. */
export const fieldParameters = Object.freeze(table.rows.slice(0, table.fieldCount));

const byColumn = new Map(table.rows.map((row) => [row.column, row]));

function setParameters(parameters) {
  for (const row of fieldParameters) {
    const value = parameters[row.column];
    const text = value === undefined || value === null ? row.defaultText : String(value);
    call("ponzo_set_parameter", row.id, put(text));
  }
}

/** The integer a parameter text holds, or a PonzoError with the desktop's message. */
export function integer(text) {
  return call("ponzo_integer", put(String(text)));
}

/**
 * Checks a trial's parameters as ponzo-render checks its options: the field parameters
 * by column name (texts or numbers; a missing one takes its start-up text) and the two
 * comparison lengths. Throws a PonzoError for the first value that is no integer, in
 * the order the window reads them.
 */
export function validate(parameters, upper, lower) {
  setParameters(parameters);
  call("ponzo_set_comparison", upper | 0, lower | 0);
  call("ponzo_validate");
}

// Into the caller's pixels when given (an ImageData's data, kept from one painting
// to the next: a fresh 640 kB array each time costs more than the painting), else
// into new ones. TypedArray.set, as ArrayBuffer.slice of a WebAssembly memory is slow.
function copyRgba(at, into) {
  const rgba = into ?? new Uint8ClampedArray(RGBA_BYTES);
  if (rgba.length !== RGBA_BYTES) throw new RangeError(`pixels for ${RASTER_SIZE} x ${RASTER_SIZE} RGBA expected`);
  rgba.set(new Uint8Array(wasm.exports.memory.buffer, at, RGBA_BYTES));
  return rgba;
}

/**
 * The test stimulus as 400 x 400 RGBA pixels, painted as the window paints it: into
 * `into` (a Uint8ClampedArray of 640,000 bytes, such as an ImageData's data) or new.
 */
export function paintTest(parameters, into) {
  setParameters(parameters);
  return copyRgba(call("ponzo_paint_test"), into);
}

/** The comparison stimulus with bars of the given lengths, as RGBA pixels (into `into`, or new). */
export function paintComparison(parameters, upper, lower, into) {
  setParameters(parameters);
  call("ponzo_set_comparison", upper | 0, lower | 0);
  return copyRgba(call("ponzo_paint_comparison"), into);
}

/** For benchmarks: paints both pictures `times` times in place, in the WebAssembly alone. */
export function benchPaint(parameters, upper, lower, times) {
  setParameters(parameters);
  call("ponzo_set_comparison", upper | 0, lower | 0);
  call("ponzo_bench_paint", times | 0);
}

/** A spinner's value after one step of delta; wraps past the 32-bit range as the window's does. */
export function step(value, delta) {
  return call("ponzo_step", value | 0, delta | 0);
}

/** A comparison bar's start value: the test length plus a planned offset. */
export function startValue(length, offset) {
  return call("ponzo_start_value", length | 0, offset | 0);
}

/** The largest seed, repetitions and start offset a session accepts. */
export function limits() {
  call("ponzo_limits");
  const r = output();
  const low = r.int() >>> 0;
  const high = r.int() >>> 0;
  return { maxSeed: high * 2 ** 32 + low, maxRepetitions: r.int(), maxStartOffset: r.int() };
}

/**
 * A typed ID without the blanks at either end, as the desktop's dialogs take it:
 * Unicode's white space (an input method's ideographic space among them), no more
 * and no less than they drop.
 */
export function trimBlanks(text) {
  call("ponzo_trim_blanks", put(String(text)));
  return output().text();
}

/**
 * Why a text cannot be a participant ID, in the desktop's words, or null. The ID
 * becomes part of file names (the saved data, the desktop's data file) and of the
 * browser's storage key, so the desktop's rule holds: a name every system can hold.
 * A text, or its bytes as a Uint8Array.
 */
export function participantProblem(participant) {
  const bytes = participant instanceof Uint8Array ? participant : String(participant);
  return call("ponzo_participant_problem", put(bytes)) ? output().text() : null;
}

/**
 * A conditions table (the desktop's tab-separated format; a text, or the file's bytes
 * as a Uint8Array) as the desktop reads it:
 * { extraColumns, rows: [{ name, line, values: [[column, text], ...], extras }] }.
 * Throws a PonzoError of type "TableError" with line, column, problem, boxText, text.
 */
export function readConditions(text) {
  call("ponzo_read_conditions", put(text));
  const r = output();
  const extraColumns = [];
  for (let n = r.int(); n > 0; n--) extraColumns.push(r.text());
  const rows = [];
  for (let n = r.int(); n > 0; n--) {
    const name = r.text();
    const line = r.int();
    const values = [];
    for (let k = r.int(); k > 0; k--) {
      const id = r.int();
      values.push([table.rows[id].column, r.text()]);
    }
    const extras = extraColumns.map(() => r.text());
    rows.push({ name, line, values, extras });
  }
  return { extraColumns, rows };
}

function readDataTable() {
  call("ponzo_data_table");
  const r = output();
  const columns = [];
  // The data file's columns, the browser's, then those for the row's host.
  for (const writer of ["desktop", "browser", "browser"]) {
    for (let n = r.int(); n > 0; n--) {
      columns.push(Object.freeze({
        id: r.text(), name: r.text(), kind: r.text(), source: r.text(), meaning: r.text(), writer,
      }));
    }
  }
  return Object.freeze(columns);
}

/**
 * The columns of a trial's row, described once in the C++ (src/data): { id (the
 * code's name for it), name (the column's), kind ("integer", "real", "text",
 * "boolean"), source (who fills it online: "session" its plan, "trial" the plugin,
 * "row" the session as the trial ends, "page" the experiment's measures, "key" the
 * session's key for the row's host, "host" the host's answer in the data saved at
 * the end), writer
 * ("desktop": the data file has it too; "browser": only ponzo online's rows), meaning }.
 * The desktop's columns come first, in the data file's order (a conditions table's
 * further columns go in before the first parameter).
 */
export const dataTable = readDataTable();

const namesById = new Map(dataTable.map((c) => [c.id, c.name]));

/**
 * Each column's name by its id (`column.upperSetting` is "upper_setting"); an id the
 * table lacks throws, so that code never writes a column the data do not declare.
 */
export const column = new Proxy(Object.freeze(Object.fromEntries(namesById)), {
  get(names, id) {
    if (typeof id === "string" && !namesById.has(id)) throw new Error(`ponzo: no data column '${id}'`);
    return names[id];
  },
});

/** The data file's columns for a conditions table. */
export function dataColumns(conditionsText) {
  call("ponzo_read_conditions", put(conditionsText));
  call("ponzo_data_columns");
  const r = output();
  const columns = [];
  for (let n = r.int(); n > 0; n--) columns.push(r.text());
  return columns;
}

function readEndings() {
  call("ponzo_endings");
  const r = output();
  const names = [];
  for (let n = r.int(); n > 0; n--) names.push(r.text());
  return Object.freeze(names);
}

/** The names a trial's ended_by takes, as the data file writes them ("button", ...). */
export const endings = readEndings();

/**
 * The columns a row carries for the host it is sent to (dataTable's sources "key"
 * and "host"): sessionId and attempt (with the participant and the trial, the row's
 * key), trialsPlanned (the plan's size, by which a host limits a session's rows) and hostStatus (in the data saved at the end: the host's answer).
 */
export const hostColumns = Object.freeze({
  sessionId: column.sessionId, attempt: column.attempt, trialsPlanned: column.trialsPlanned, hostStatus: column.hostStatus,
});

/**
 * A trial's row as the desktop's data file writes it, field by field in the order of
 * dataColumns(table) for the same table: { participant, session, trial, repetition,
 * condition, extras (texts, in the table's column order), the field parameters by
 * column name (texts, as painted), upper_start, lower_start, upper_setting,
 * lower_setting, upper_steps, lower_steps, revealed, duration_ms, ended_by (one of
 * endings), local_time }.
 */
export function dataRow(trial) {
  setRecord(trial);
  call("ponzo_data_row");
  const r = output();
  const fields = [];
  for (let n = r.int(); n > 0; n--) fields.push(r.text());
  return fields;
}

/** The same row as the data file's CSV line, quoted as the file quotes it, with its line end. */
export function dataLine(trial) {
  setRecord(trial);
  call("ponzo_data_line");
  return output().text();
}

/** The data file's header line (CSV, with its line end) for a conditions table. */
export function dataHeader(conditionsText) {
  call("ponzo_read_conditions", put(conditionsText));
  call("ponzo_data_header");
  return output().text();
}

function setRecord(trial) {
  const C = column;
  const text = (which, index, value) => call("ponzo_record_text", which, index, put(String(value ?? "")));
  call("ponzo_record_clear");
  text(0, 0, trial[C.participant]);
  text(1, 0, trial[C.condition]);
  text(2, 0, trial[C.localTime]);
  for (const extra of trial.extras ?? []) text(3, 0, extra);
  fieldParameters.forEach((row, k) => {
    const value = trial[row.column];
    text(4, k, value === undefined || value === null ? row.defaultText : value);
  });
  const endedBy = trial[C.endedBy] ?? endings[0];
  const ending = endings.indexOf(endedBy);
  if (ending < 0) throw new PonzoError({ type: "Error", message: `'${endedBy}' is no way a trial ends` });
  call("ponzo_record_numbers", trial[C.session] | 0, trial[C.trial] | 0, trial[C.repetition] | 0,
    trial[C.upperStart] | 0, trial[C.lowerStart] | 0, trial[C.upperSetting] | 0, trial[C.lowerSetting] | 0,
    trial[C.upperSteps] | 0, trial[C.lowerSteps] | 0, trial[C.revealed] ? 1 : 0,
    Math.round(trial[C.durationMs] ?? 0), ending);
}

function readOrders() {
  call("ponzo_orders");
  const r = output();
  const names = [];
  for (let n = r.int(); n > 0; n--) names.push(r.text());
  return Object.freeze(names);
}

/** The orders' names, as --order takes them. */
export const orders = readOrders();

/** The order's name as --order takes it, or null for a text that is none. */
export function parseOrder(text) {
  const index = call("ponzo_parse_order", put(String(text)));
  return index < 0 ? null : orders[index];
}

/** { balanced, min, max } for a --start text ("same", "balanced:MIN..MAX"), or null. */
export function parseStartRule(text) {
  if (!call("ponzo_parse_start_rule", put(String(text)))) return null;
  const r = output();
  return { balanced: r.int() !== 0, min: r.int(), max: r.int() };
}

/**
 * A session's options checked as ponzo's command line checks them, with its
 * messages (a PonzoError of type "UsageError": "option '--seed': 'x' is not a seed
 * from 0 to ..."). Takes any of participant, session, repeat, order, seed and start
 * (texts or numbers; undefined or null: not given) and gives { participant (or
 * null), session (or null), repeat, order (its name), seed (or null), start
 * ({ balanced, min, max }), startText (the rule as the session's file writes it:
 * "same", "balanced:5..20") }, the command line's defaults for those not given.
 */
export function sessionOptions(options) {
  const given = Object.entries(options).filter(([, value]) => value !== undefined && value !== null);
  const parts = [];
  // Each name as the command line's option, without its dashes: the C++ refuses any other.
  for (const [name, value] of given) parts.push(encoder.encode(name), encoder.encode(String(value)));
  const record = new Uint8Array(4 + parts.reduce((n, p) => n + 4 + p.length, 0));
  const view = new DataView(record.buffer);
  view.setInt32(0, given.length, true);
  let at = 4;
  for (const p of parts) {
    view.setUint32(at, p.length, true);
    record.set(p, at + 4);
    at += 4 + p.length;
  }
  call("ponzo_session_options", put(record));
  const r = output();
  const hasParticipant = r.int() !== 0;
  const participant = r.text();
  const session = r.int() || null;
  const repeat = r.int();
  const order = orders[r.int()];
  const hasSeed = r.int() !== 0;
  const low = r.int() >>> 0, high = r.int() >>> 0;
  const start = { balanced: r.int() !== 0, min: r.int(), max: r.int() };
  const startText = r.text();
  return {
    participant: hasParticipant ? participant : null, session, repeat, order,
    seed: hasSeed ? high * 2 ** 32 + low : null, start, startText,
  };
}

/** Refuses a start rule that could start a bar below 1 pixel, naming the condition. */
export function checkStartRule(conditionsText, start) {
  const rule = typeof start === "string" ? sessionOptions({ start }).start : start;
  call("ponzo_read_conditions", put(conditionsText));
  call("ponzo_check_start_rule", rule.balanced ? 1 : 0, rule.min, rule.max);
}

/**
 * The session's trials for a conditions table, as ponzo --conditions plans them:
 * [{ trial, repetition, condition (row index), upperOffset, lowerOffset }]. The seed
 * (0 .. limits().maxSeed) gives the same plan as on the desktop. Refuses what the
 * command line refuses, with its messages.
 */
export function makePlan(conditionsText, { repetitions = 1, order = "sequential", start = "same", seed = 0 } = {}) {
  const checked = sessionOptions({ repeat: repetitions, order, seed, start: typeof start === "string" ? start : null });
  const rule = typeof start === "string" ? checked.start : start;
  call("ponzo_read_conditions", put(conditionsText));
  call("ponzo_make_plan", checked.repeat, orders.indexOf(checked.order), rule.balanced ? 1 : 0, rule.min, rule.max,
    checked.seed);
  const r = output();
  const plan = [];
  for (let n = r.int(); n > 0; n--)
    plan.push({ trial: r.int(), repetition: r.int(), condition: r.int(), upperOffset: r.int(), lowerOffset: r.int() });
  return plan;
}

export const RASTER_WIDTH = RASTER_SIZE;
export const RASTER_HEIGHT = RASTER_SIZE;
export { byColumn as parameterByColumn };
