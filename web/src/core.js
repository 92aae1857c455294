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
// Counts the instances taken: state kept in one (a forced-choice procedure) is gone
// with it, and is made again in the next.
let instances = 1;

// A C++ throw traps the instance (see web/wasm/throw.cpp): the exception waits in the
// error buffer. Its stack is left mid-call, so the next call gets a fresh instance.
function call(name, ...args) {
  try {
    return wasm.exports[name](...args);
  } catch (e) {
    if (!(e instanceof WebAssembly.RuntimeError)) throw e;
    const { exports, errorBuffer } = wasm;
    wasm = instantiate();
    instances++;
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

function readDataTables() {
  call("ponzo_data_table");
  const r = output();
  const columns = [];
  const choice = [];
  // The data file's columns, the browser's, those for the row's host, then the
  // forced-choice file's own.
  for (const [writer, into] of [["desktop", columns], ["browser", columns], ["browser", columns], ["desktop", choice]]) {
    for (let n = r.int(); n > 0; n--) {
      into.push(Object.freeze({
        id: r.text(), name: r.text(), kind: r.text(), source: r.text(), meaning: r.text(), writer,
      }));
    }
  }
  return { columns: Object.freeze(columns), choice: Object.freeze(choice) };
}

const dataTables = readDataTables();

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
export const dataTable = dataTables.columns;

/**
 * The columns a forced-choice row has in place of the adjustment's results (after
 * the test stimulus's parameters, in the data file's order), described as dataTable's:
 * procedure, bar, d, comparison_length, answer, response_ms, mu_mean, mu_sd,
 * sigma_mean, sigma_sd, local_time.
 */
export const choiceTable = dataTables.choice;

const namesById = new Map([...choiceTable, ...dataTable].map((c) => [c.id, c.name]));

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
  const fields = [given.length];
  // Each name as the command line's option, without its dashes: the C++ refuses any other.
  for (const [name, value] of given) fields.push(name, String(value));
  call("ponzo_session_options", put(record(fields)));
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

// A flat record as the C++ reads one: each number four bytes little-endian, each
// text its byte count then its bytes.
function record(fields) {
  const parts = fields.map((f) => (typeof f === "number" ? f : encoder.encode(f)));
  const record = new Uint8Array(parts.reduce((n, p) => n + 4 + (typeof p === "number" ? 0 : p.length), 0));
  const view = new DataView(record.buffer);
  let at = 0;
  for (const p of parts) {
    if (typeof p === "number") {
      view.setInt32(at, p, true);
      at += 4;
    } else {
      view.setUint32(at, p.length, true);
      record.set(p, at + 4);
      at += 4 + p.length;
    }
  }
  return record;
}

/**
 * The forced-choice options checked as ponzo's command line checks them, with its
 * messages (a PonzoError of type "UsageError"): procedure ("adjust" or
 * "forced-choice"), trials (per condition and bar) and range ("MIN..MAX"), texts or
 * numbers, undefined or null when not given; adjustmentGiven: repeat, order or start
 * was given, which forced choice refuses. Gives { procedure, trials, range: { min, max } }.
 */
export function procedureOptions({ procedure, trials, range } = {}, adjustmentGiven = false) {
  const given = Object.entries({ procedure, trials, range }).filter(([, v]) => v !== undefined && v !== null);
  const fields = [given.length];
  for (const [name, value] of given) fields.push(name, String(value));
  call("ponzo_procedure_options", put(record(fields)), adjustmentGiven ? 1 : 0);
  const r = output();
  const kind = r.int() ? "forced-choice" : "adjust";
  return { procedure: kind, trials: r.int(), range: { min: r.int(), max: r.int() } };
}

function readChoiceColumns(conditionsText) {
  call("ponzo_read_conditions", put(conditionsText));
  call("ponzo_choice_columns");
  const r = output();
  const columns = [];
  for (let n = r.int(); n > 0; n--) columns.push(r.text());
  const [procedure, upper, lower, longer, shorter] = [r.text(), r.text(), r.text(), r.text(), r.text()];
  return { columns, words: { procedure, upper, lower, longer, shorter } };
}

/**
 * Refuses a table that cannot run forced choice over the range ({ min, max }) as a
 * session does: a further column the forced-choice file writes itself, or a condition
 * whose comparison bar would be shorter than 1 pixel or wider than the raster.
 */
export function checkChoiceTable(conditionsText, range) {
  call("ponzo_read_conditions", put(conditionsText));
  call("ponzo_check_choice_table", range.min | 0, range.max | 0);
}

/** A forced-choice data file's columns for a conditions table. */
export function choiceColumns(conditionsText) {
  return readChoiceColumns(conditionsText).columns;
}

/** The words of a forced-choice row: its procedure, the bars and the answers, as the data file writes them. */
export const choiceWords = Object.freeze(readChoiceColumns("name\nA\n").words);

/**
 * The desktop's forced-choice procedure over a conditions table (src/forced_choice,
 * src/session/choice_trial.h): each trial the one the desktop would show after the
 * same answers, for the same table, range, trials per track and seed. `answered`
 * rebuilds it from a session's rows so far, as `ponzo --resume` does from its data
 * file: [{ condition (name), bar, d, answer }] in trial order; an answer the
 * procedure could not have asked for throws, naming the trial. Refuses a table the
 * desktop refuses for this range (a TableError).
 */
export class ChoiceProcedure {
  constructor(conditionsText, { range = { min: -30, max: 30 }, trials = 40, seed = 0 } = {}, answered = []) {
    this.conditionsText = conditionsText;
    this.settings = { range, trials, seed };
    this.answered = answered.map(({ condition, bar, d, answer }) => ({ condition, bar, d, answer }));
    this.names = readConditions(conditionsText).rows.map((row) => row.name);
    checkChoiceTable(conditionsText, range);
    this.rebuild();
  }

  // The module holds one procedure; another's, or a fresh instance after a refused
  // input elsewhere, means this one is made again from its answers.
  rebuild() {
    const { range, trials, seed } = this.settings;
    const fields = [this.answered.length];
    for (const a of this.answered) fields.push(a.condition, a.bar, a.d | 0, a.answer);
    const answers = record(fields);
    call("ponzo_read_conditions", put(this.conditionsText));
    this.total = call("ponzo_choice_start", range.min, range.max, trials, seed, put(answers));
    this.instance = instances;
    activeChoice = this;
  }

  ensure() {
    if (activeChoice !== this || this.instance !== instances) this.rebuild();
  }

  /** The number of trials answered. */
  get done() {
    return this.answered.length;
  }

  /** Every track has all its trials. */
  get finished() {
    return this.answered.length >= this.total;
  }

  /**
   * The trial to show now, or null once finished: { trial (its number), ofTrack (within
   * its track), track, condition (index), bar ("upper" or "lower"), d, testLength,
   * comparisonLength, parameters (the test stimulus's texts by column) }.
   */
  next() {
    this.ensure();
    if (!call("ponzo_choice_next")) return null;
    const r = output();
    const t = {
      trial: r.int(), ofTrack: r.int(), track: r.int(), condition: r.int(), bar: r.text(), d: r.int(),
      testLength: r.int(), comparisonLength: r.int(), parameters: {},
    };
    for (const row of fieldParameters) t.parameters[row.column] = r.text();
    return t;
  }

  /**
   * Takes the answer ("longer" or "shorter") to the trial next() gives and returns its
   * row's fields, as the desktop's data file writes them, in choiceColumns(table)'s
   * order: the track's posterior after the answer included.
   */
  answer(answer, { participant, session, responseMs = 0, localTime = "" }) {
    if (answer !== choiceWords.longer && answer !== choiceWords.shorter)
      throw new PonzoError({ type: "Error", message: `'${answer}' is no answer: ${choiceWords.longer} or ${choiceWords.shorter}` });
    const shown = this.next();
    if (!shown) throw new PonzoError({ type: "Error", message: "the procedure has all its answers" });
    call("ponzo_choice_answer", answer === choiceWords.longer ? 1 : 0, session | 0, Math.round(responseMs),
      put(record([String(participant), String(localTime)])));
    const r = output();
    const fields = [];
    for (let n = r.int(); n > 0; n--) fields.push(r.text());
    this.answered.push({ condition: this.names[shown.condition], bar: shown.bar, d: shown.d, answer });
    return fields;
  }
}

let activeChoice = null;

export const RASTER_WIDTH = RASTER_SIZE;
export const RASTER_HEIGHT = RASTER_SIZE;
export { byColumn as parameterByColumn };
