// A whole session online, as `ponzo --conditions` runs one on the desktop: the plan
// (order, repetitions, start values) comes from the program's own code for the same
// table, options and seed, and every trial's row carries the data file's columns under
// their names, plus the browser's figures.
//
// No trial is lost to a reload. Each ended trial's row is written to localStorage in
// the trial's on_finish, before jsPsych shows the next trial. localStorage rather than
// IndexedDB: its write is synchronous, so the row is on the disk's way in the same task
// that ended the trial, and a tab closed the next moment cannot abort it as it can an
// IndexedDB transaction still in flight. A page loaded again for the same participant,
// session and set-up finds the rows and resumes the plan at the first trial without
// one, with the same start values, as `ponzo --resume` does; the rows found are put
// back into jsPsych's data, so the data saved at the end hold every trial once. The
// rows are removed only by clear(), once the complete data have been handed to saving.
//
// A session runs in one tab at a time (tab.js): a second tab of the same participant
// and session waits, reading and writing nothing, until the first is gone. Each stored
// row carries the identity made when its session started; rows of another identity
// (a tab that outlived its session, an older page) are moved aside, never taken in,
// and a tab writes a row only while the stored session is still its own. A saved
// session leaves a mark that it is done, so that loading its page again runs nothing.
import { version as VERSION } from "../package.json";

import * as core from "./core.js";
import { texts } from "./i18n.js";
import PonzoPlugin from "./plugin.js";
import { claimSession, randomId } from "./tab.js";
import { RowSender, hostFrom } from "./host.js";

// For pages that use the script-tag build, where the session module is the way in.
export { showRefusal } from "./plugin.js";

// 2: rows stored as { session, row }, the session's facts with its identity.
const FORMAT = 2;

const C = core.column;

/**
 * The message the desktop prints for a refused conditions table: the error box's text
 * when there is one, then FILE:LINE[:COLUMN]: problem[: 'text'].
 */
export function tableMessage(error, file = "conditions.tsv") {
  if (!(error instanceof core.PonzoError) || error.type !== "TableError") return error?.message ?? String(error);
  // Control characters are shown as '?', as the desktop's messages show them.
  const masked = (text) => text.replace(/[\x00-\x1f\x7f]/g, "?");
  let where = `ponzo: ${file}:${error.line}`;
  if (error.column) where += `:${error.column}`;
  where += `: ${error.problem}`;
  if (error.text) where += `: '${masked(error.text)}'`;
  return error.boxText && error.boxText !== error.message ? `${error.boxText}\n${where}` : where;
}

/** A local time as the desktop writes it: ISO 8601 with milliseconds and the UTC offset, and as its file names take it. */
export function localStamp(date = new Date()) {
  const two = (n) => String(n).padStart(2, "0");
  const offset = -date.getTimezoneOffset();
  const abs = Math.abs(offset);
  const day = `${String(date.getFullYear()).padStart(4, "0")}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
  const time = `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
  return {
    iso: `${day}T${time}.${String(date.getMilliseconds()).padStart(3, "0")}${offset < 0 ? "-" : "+"}${two(Math.floor(abs / 60))}:${two(abs % 60)}`,
    file: `${day.replaceAll("-", "")}_${time.replaceAll(":", "")}`,
  };
}

// A seed drawn when none is given, from the whole range the desktop accepts.
function drawSeed(maxSeed) {
  const words = crypto.getRandomValues(new Uint32Array(2));
  return ((words[0] & 0x1fffff) * 2 ** 32 + words[1]) % (maxSeed + 1);
}

/** Why storing failed, in the participant's words. */
function storageReason(error, t) {
  return error?.name === "QuotaExceededError" || error?.code === 22 ? t.storageFull : t.storageDisabled;
}

// The rows of one session in localStorage: one key for the session's facts, one per
// trial, so that each trial writes only its own row. Each row is stored with the
// identity of the session that wrote it.
class Store {
  constructor(storage, key) {
    this.storage = storage;
    this.key = key;
  }
  rowKey(trial) {
    return `${this.key}/trial/${trial}`;
  }
  readFacts() {
    const text = this.storage.getItem(this.key);
    return text === null ? null : JSON.parse(text);
  }
  writeFacts(facts) {
    this.storage.setItem(this.key, JSON.stringify(facts));
  }
  // The stored rows' keys, trial numbers and contents, in no particular order.
  storedRows() {
    const prefix = `${this.key}/trial/`;
    const found = [];
    for (let k = 0; k < this.storage.length; k++) {
      const key = this.storage.key(k);
      if (key?.startsWith(prefix) && /^[1-9]\d*$/.test(key.slice(prefix.length)))
        found.push({ key, trial: Number(key.slice(prefix.length)) });
    }
    return found.map((r) => {
      let stored = null;
      try {
        stored = JSON.parse(this.storage.getItem(r.key));
      } catch {
        // Kept aside as it is, below.
      }
      return { ...r, text: this.storage.getItem(r.key), stored };
    });
  }
  // Moves every row that is not the session `id`'s aside, under the identity that
  // wrote it (rows of an older page have none): kept, never taken for this session's.
  moveForeignAside(id) {
    const moved = [];
    for (const r of this.storedRows()) {
      if (r.stored?.session === id && r.stored.row) continue;
      const owner = typeof r.stored?.session === "string" ? r.stored.session : "unknown";
      this.storage.setItem(this.asideKey(owner, r.trial), r.text);
      this.storage.removeItem(r.key);
      moved.push(r.trial);
    }
    return moved;
  }
  // Where a row of another session is kept; never over a row kept before.
  asideKey(owner, trial) {
    return this.freeKey(`${this.key}/aside/${owner}/trial/${trial}`);
  }
  // The session `id`'s rows of trials 1, 2, ... up to the first trial without one.
  readRows(id) {
    const rows = [];
    for (let trial = 1; ; trial++) {
      const text = this.storage.getItem(this.rowKey(trial));
      if (text === null) return rows;
      const stored = JSON.parse(text);
      if (stored?.session !== id) return rows;
      rows.push(stored.row);
    }
  }
  writeRow(trial, id, row) {
    this.storage.setItem(this.rowKey(trial), JSON.stringify({ session: id, row }));
  }
  writeAside(trial, id, row) {
    this.storage.setItem(this.asideKey(id, trial), JSON.stringify({ session: id, row }));
  }
  // Removes the session's rows; its facts stay, marked done.
  clearRows() {
    for (const r of this.storedRows()) this.storage.removeItem(r.key);
  }
  // The first of KEY, KEY.2, KEY.3, ... that holds nothing.
  freeKey(base) {
    let key = base;
    for (let n = 2; this.storage.getItem(key) !== null; n++) key = `${base}.${n}`;
    return key;
  }
  // Moves the session's keys aside under a new name: kept, never mixed with another
  // set-up's rows, never over anything kept before.
  moveTo(key) {
    const to = new Store(this.storage, key);
    for (const r of this.storedRows()) {
      this.storage.setItem(this.freeKey(to.rowKey(r.trial)), r.text);
      this.storage.removeItem(r.key);
    }
    this.storage.setItem(this.freeKey(key), this.storage.getItem(this.key));
    this.storage.removeItem(this.key);
  }
}

function openStorage() {
  try {
    return { storage: window.localStorage, error: null };
  } catch (error) {
    return { storage: null, error };  // a browser that refuses storage throws on the getter itself
  }
}

// A page with a message and one button: the storage notice and the welcome back; or
// without a button, a page that ends nothing (the session is done, or stopped in this
// tab). Kept here so the session needs no plugin beyond ponzo's.
class NoticePlugin {
  static info = {
    name: "ponzo-notice",
    version: VERSION,
    parameters: {
      message: { type: "HTML_STRING", default: "" },
      button_label: { type: "STRING", default: "Continue" },
    },
    data: {},
  };

  constructor(jsPsych) {
    this.jsPsych = jsPsych;
  }

  trial(display_element, trial) {
    display_element.innerHTML = `<div class="ponzo-notice-page" role="alert" style="max-width:40em;margin:auto">
      ${trial.message}</div>`;
    if (trial.button_label === null) return new Promise(() => {});  // the end of this page's experiment
    const paragraph = display_element.firstChild.appendChild(document.createElement("p"));
    const button = paragraph.appendChild(document.createElement("button"));
    button.type = "button";
    button.className = "jspsych-btn";
    button.textContent = trial.button_label;
    button.addEventListener("click", () => {
      display_element.innerHTML = "";
      this.jsPsych.finishTrial({});
    });
    button.focus();
  }
}

// Shows a message on the page outside jsPsych's run (while this tab waits for another).
function showMessage(display, message, className) {
  if (!display) return;
  display.innerHTML = `<div class="ponzo-notice-page ${className}" role="alert" style="max-width:40em;margin:20vh auto">
    ${message}</div>`;
}

/**
 * Plans a session and resolves to its jsPsych timeline, once this tab holds the
 * session: while another tab runs the same participant's session, this one shows that
 * it is open there and waits. Rejects with a PonzoError, with the desktop's message,
 * for a table, order, start rule or seed the desktop refuses (before any waiting).
 *
 * options:
 *   conditions   the conditions table's text (or its bytes), the desktop's format
 *   repeat       how many times each condition is run (1); this and order and start
 *                are the adjustment's, which forced choice refuses
 *   order        "sequential", "random" or "full-random" ("sequential")
 *   start        "same" or "balanced:MIN..MAX" ("same")
 *   procedure    "adjust" (the default) or "forced-choice"
 *   trials       forced choice: trials per condition and bar, 1 to 1000 (40)
 *   range        forced choice: the comparison bar minus the test bar it may show, in
 *                pixels: "MIN..MAX", [MIN, MAX] or { min, max } ("-30..30")
 *   seed         0 .. 2^53 - 1; null draws one (recorded, and kept across a reload)
 *   participant  the participant's ID; session: its number (1)
 *   language     the participant's texts: "en" (default) or "ja"
 *   trial        further parameters for every trial (keys, prompt, ...)
 *   display      where the page says that the session is open in another tab (document.body)
 *   storage      where rows are kept (window.localStorage); storageName its key's prefix
 *   leaseMs      where the browser has no Web Locks: how long a crashed tab keeps the session (6000)
 *   host         where each row is sent as its trial ends (host.js): "jatos", an endpoint's
 *                https: address, or a host object; none (null) by default, or JATOS when
 *                the page has jatos.js loaded. hostFormat: "json" (default) or "csv" for
 *                an endpoint; hostToken: the study's token the endpoint asks for;
 *                hostRetryMs: the first pause after a failed send (500)
 */
export function createSession(jsPsych, options) {
  const opening = openSession(jsPsych, options);
  // A page written for 0.1.0, whose createSession gave the session itself, reads
  // session.timeline from the promise: it is told what to change, not that
  // something is undefined.
  for (const name of SESSION_MEMBERS)
    Object.defineProperty(opening, name, {
      get() {
        throw new Error(`ponzo: createSession gives a Promise (since ${CHANGED_IN}): write "const session = await createSession(...)" before using session.${name}`);
      },
    });
  return opening;
}

// The session's members, which a promise of it does not have.
const SESSION_MEMBERS = ["timeline", "plan", "procedure", "choice", "trials", "columns", "participant", "session", "seed", "started", "resumedTrials", "done",
  "stopped", "storageProblem", "rows", "complete", "fileName", "setMeasures", "host", "settleHost", "measures", "clear"];
const CHANGED_IN = "0.2.0";

// A range given as [MIN, MAX] or { min, max }, as the command line's text MIN..MAX.
function rangeText(range) {
  if (Array.isArray(range) && range.length === 2) return `${range[0]}..${range[1]}`;
  if (range !== null && typeof range === "object" && "min" in range && "max" in range) return `${range.min}..${range.max}`;
  return range;
}

async function openSession(jsPsych, options) {
  const t = texts(options.language);
  const conditionsText = options.conditions;
  const table = core.readConditions(conditionsText);

  // The desktop's own checks of its options, with its messages.
  const given = (value) => value !== undefined && value !== null;
  const procedure = core.procedureOptions({ procedure: options.procedure, trials: options.trials, range: rangeText(options.range) },
    [options.repeat, options.order, options.start].some(given));
  const forcedChoice = procedure.procedure === "forced-choice";
  const columns = forcedChoice ? core.choiceColumns(conditionsText) : core.dataColumns(conditionsText);
  const seedGiven = given(options.seed) && options.seed !== "";
  const checked = core.sessionOptions({
    repeat: options.repeat,
    order: options.order,
    start: options.start,
    seed: seedGiven ? options.seed : null,
    session: options.session,
    // The ID becomes part of the storage key and the saved file's name: the desktop's rule.
    participant: String(options.participant ?? ""),
  });
  if (forcedChoice) core.checkChoiceTable(conditionsText, procedure.range);
  else core.checkStartRule(conditionsText, checked.start);
  const { repeat, order, participant } = checked;
  // Kept with the stored session as text, as earlier pages kept it, so that their sessions still resume.
  const start = checked.startText;
  const session = checked.session ?? 1;
  const { maxSeed } = core.limits();

  const textOfTable = typeof conditionsText === "string" ? conditionsText : new TextDecoder().decode(conditionsText);
  // An adjustment session's set-up as earlier pages kept it, so that theirs still resume.
  const setup = forcedChoice
    ? { conditions: textOfTable, procedure: procedure.procedure, trials: procedure.trials,
      range: `${procedure.range.min}..${procedure.range.max}`, seed: checked.seed }
    : { conditions: textOfTable, repeat, order, start, seed: checked.seed };

  const opened = options.storage === undefined ? openStorage() : { storage: options.storage, error: null };
  let storageProblem = opened.error ? storageReason(opened.error, t) : null;
  const key = `${options.storageName ?? "ponzo"}/${participant}/s${session}`;
  const store = opened.storage ? new Store(opened.storage, key) : null;
  const host = hostFrom(options.host, { format: options.hostFormat, token: options.hostToken ?? null });

  // Nothing of the session is read or written before this tab holds it.
  const display = options.display ?? (typeof document === "undefined" ? null : document.body);
  let lost = false;   // this tab stopped: its session was cleared or taken over under it
  let taken = false;  // another tab took the session's lease over
  const claim = await claimSession(key, {
    storage: opened.storage,
    onWait: () => showMessage(display, t.openElsewhere, "ponzo-open-elsewhere"),
    onLost: () => { taken = true; },
    leaseMs: options.leaseMs,
  });
  if (display?.querySelector(".ponzo-open-elsewhere")) display.innerHTML = "";

  // The stored session of this participant and session number, if its set-up is this one.
  let facts = null;
  let restored = [];
  if (store) {
    try {
      facts = store.readFacts();
      if (facts && !facts.done && (facts.format !== FORMAT || JSON.stringify(facts.setup) !== JSON.stringify(setup))) {
        // Another set-up (a changed table or options, or an older page's): its rows
        // stay, aside under the session's own identity (never a time: two set-ups
        // begun within a second would share one).
        store.moveTo(`${key}/aside/${typeof facts.id === "string" && /^[0-9a-f]{32}$/.test(facts.id) ? facts.id : randomId()}`);
        facts = null;
      }
      // Rows that are not this session's, or not any session's (left by a tab that
      // outlived a session saved and cleared elsewhere): never resumed from.
      const moved = store.moveForeignAside(facts && !facts.done ? facts.id : null);
      if (moved.length) console.warn(`ponzo: rows of trials ${moved.join(", ")} belong to another session; kept aside under ${key}/aside/`);
      if (facts && !facts.done) restored = store.readRows(facts.id);
    } catch (error) {
      storageProblem = storageReason(error, t);
      facts = null;
      restored = [];
    }
  }
  const done = facts?.done ?? null;
  const resumed = facts !== null && !done;
  // Rows an earlier page of this key handed to the host and the host has not
  // acknowledged yet (also of a session done since): sent again now.
  const sender = host ? new RowSender(host, opened.storage, key, { firstRetryMs: options.hostRetryMs }) : null;
  if (sender && !storageProblem) sender.resendStored();
  if (!facts) {
    facts = {
      format: FORMAT,
      id: randomId(),
      setup,
      seed: checked.seed ?? drawSeed(maxSeed),
      started: localStamp(),
      trials: 0,
      measures: {},
    };
  }
  facts.attempts ??= {};

  // Whether the stored session is still this tab's, so that it may write.
  const stillOurs = () => {
    if (lost || taken || !claim.holds()) return false;
    const now = store.readFacts();
    return now !== null && now.id === facts.id && !now.done;
  };
  const stopHere = () => {
    lost = true;
    claim.release();
  };

  // Forced choice plans no trials: the procedure, rebuilt from the rows kept, picks
  // each as it goes, as `ponzo --resume` rebuilds it from the data file's answers.
  const planned = forcedChoice ? [] : core.makePlan(conditionsText, { repetitions: repeat, order, start, seed: facts.seed });
  let choice = null;
  if (forcedChoice) {
    try {
      choice = new core.ChoiceProcedure(conditionsText, { range: procedure.range, trials: procedure.trials, seed: facts.seed },
        restored.map((row) => ({ condition: row[C.condition], bar: row[C.bar], d: row[C.d], answer: row[C.answer] })));
    } catch (error) {
      // Rows this set-up's procedure could not have asked for (or more than its
      // trials): they stay as they are, and the page says which trial.
      claim.release();
      throw new core.PonzoError({
        type: "Error",
        message: `ponzo: the rows kept in this browser for session ${session} of ${participant} cannot be resumed, ` +
          `and stay kept: ${error.message}`,
      });
    }
  }
  const total = forcedChoice ? choice.total : planned.length;
  if (!done) facts.trials = total;
  if (store && !storageProblem && !done) {
    try {
      store.writeFacts(facts);
    } catch (error) {
      storageProblem = storageReason(error, t);
    }
  }
  if (restored.length > total) restored = restored.slice(0, total);

  // Each planned trial: its condition's parameter texts and the bars' start lengths.
  const plan = planned.map((p) => {
    const condition = table.rows[p.condition];
    const parameters = Object.fromEntries(condition.values);
    const length = core.integer(parameters[C.length] ?? core.parameterByColumn.get(C.length).defaultText);
    return {
      ...p,
      name: condition.name,
      extras: Object.fromEntries(table.extraColumns.map((column, k) => [column, condition.extras[k]])),
      parameters,
      upperStart: core.startValue(length, p.upperOffset),
      lowerStart: core.startValue(length, p.lowerOffset),
    };
  });

  let announced = false;  // the storage notice is shown once
  const rows = [];        // every row of this session, restored and new, in trial order

  // Fills in the row's remaining columns and stores it: called by jsPsych as the
  // trial ends, before the next one shows.
  // The columns whose fields are texts; the row writer's other fields are integers.
  const textColumns = new Set([...core.dataTable.filter((c) => c.kind === "text").map((c) => c.name), ...table.extraColumns]);
  // A forced-choice row's posterior summaries are the row writer's decimals; as numbers in jsPsych's data.
  const realColumns = new Set(core.choiceTable.filter((c) => c.kind === "real").map((c) => c.name));
  const typed = (name, field) => {
    if (realColumns.has(name)) return Number(field);
    return textColumns.has(name) || !/^-?\d+$/.test(field) ? field : Number(field);
  };
  // Counts the trial's runs (a trial under way at a reload runs again): with the
  // session's identity, the row's key for its host.
  const startRow = (trial) => {
    facts.attempts[trial] = (facts.attempts[trial] ?? 0) + 1;
    if (store && !storageProblem && stillOurs()) {
      try {
        store.writeFacts(facts);
      } catch (error) {
        storageProblem = storageReason(error, t);
      }
    }
  };
  const finishRow = (data) => {
    data[core.hostColumns.sessionId] = facts.id;
    data[core.hostColumns.attempt] = facts.attempts[data[C.trial]] ?? 1;
    data[core.hostColumns.trialsPlanned] = total;
    data[C.localTime] = localStamp().iso;
    let fields;
    if (forcedChoice) {
      // The procedure takes the answer, and the desktop's row writer makes the row
      // with the track's posterior after it.
      fields = choice.answer(data[C.answer], {
        participant, session, responseMs: data[C.responseMs], localTime: data[C.localTime],
      });
      shown = null;
    } else {
      data[C.revealed] = 0;  // nothing shows the numbers online
      // The desktop's row writer makes the row (the errors included) from the trial's record.
      fields = core.dataRow({ ...data, extras: table.extraColumns.map((column) => data[column]) });
    }
    const values = { ...data, ...facts.measures };
    columns.forEach((name, k) => {
      values[name] = typed(name, fields[k]);
    });
    // The desktop's columns first, in its order; jsPsych's and the browser's after them.
    for (const name of Object.keys(data)) delete data[name];
    for (const name of columns) data[name] = values[name];
    for (const [name, value] of Object.entries(values)) if (!(name in data)) data[name] = value;
    if (store && !storageProblem) {
      try {
        if (!stillOurs()) {
          // Cleared or taken over meanwhile: this row is kept, but aside, under this
          // tab's identity, and this tab runs no more trials.
          store.writeAside(data[C.trial], facts.id, data);
          console.error(`ponzo: the session was ended or taken over in another tab; trial ${data[C.trial]} is kept aside`);
          stopHere();
          return;
        }
        store.writeRow(data[C.trial], facts.id, data);
      } catch (error) {
        // From here on nothing more is stored: a reload resumes at this trial, and the
        // rows after it are run again rather than kept twice.
        storageProblem = storageReason(error, t);
        console.error(`ponzo: trial ${data[C.trial]} could not be stored in the browser: ${error}`);
      }
    }
    // Without storage the rows live only in this page, and it goes on whatever the
    // other tab does: stopping would lose them.
    rows.push(data);
    // A copy: the row in jsPsych's data takes the host's answer at the end.
    sender?.send({ ...data });
  };

  const messages = { language: options.language ?? "en", finish_button_label: t.finishButton };
  const trialNode = (p) => ({
    timeline: [{
      type: PonzoPlugin,
      ...messages,
      ...options.trial,
      ...p.parameters,
      [C.upperStart]: p.upperStart,
      [C.lowerStart]: p.lowerStart,
      data: {
        [C.participant]: participant,
        [C.session]: session,
        [C.trial]: p.trial,
        [C.repetition]: p.repetition,
        [C.condition]: p.name,
        ...p.extras,
      },
      on_start: () => startRow(p.trial),
      on_finish: finishRow,
    }],
    conditional_function: () => !lost,
  });
  const storageNotice = {
    timeline: [{
      type: NoticePlugin,
      message: () => t.storageFailed(storageProblem),
      button_label: t.continueButton,
      on_finish: () => { announced = true; },
    }],
    conditional_function: () => storageProblem !== null && !announced && !lost,
  };
  // The end of this tab's part: nothing after it runs, and the experiment's own end
  // (saving) is never reached with another session's rows.
  const stopped = {
    timeline: [{ type: NoticePlugin, message: t.sessionStopped, button_label: null }],
    conditional_function: () => lost,
  };

  // Forced choice: the trial the procedure asks for now, worked out once as the trial
  // starts (jsPsych reads the parameters before on_start) and kept until its answer.
  let shown = null;
  const current = () => (shown ??= choice.next());
  const choiceNode = () => ({
    timeline: [storageNotice, {
      timeline: [{
        type: PonzoPlugin,
        ...messages,
        ...options.trial,
        ...Object.fromEntries(core.fieldParameters.map((row) => [row.column, () => current().parameters[row.column]])),
        [C.bar]: () => current().bar,
        [C.comparisonLength]: () => current().comparisonLength,
        data: () => ({
          [C.participant]: participant,
          [C.session]: session,
          [C.trial]: current().trial,
          [C.repetition]: current().ofTrack,
          [C.condition]: table.rows[current().condition].name,
          ...Object.fromEntries(table.extraColumns.map((column, k) => [column, table.rows[current().condition].extras[k]])),
          [C.procedure]: core.choiceWords.procedure,
          [C.d]: current().d,
        }),
        on_start: () => startRow(current().trial),
        on_finish: finishRow,
      }],
      conditional_function: () => !lost,
    }],
    loop_function: () => !lost && !choice.finished,
  });

  const remaining = done ? 0 : total - restored.length;
  const nodes = [];
  if (done) {
    claim.release();
    nodes.push({ type: NoticePlugin, message: t.sessionDone, button_label: null });
  } else if (resumed && remaining > 0) {
    nodes.push({ type: NoticePlugin, message: t.resumed(restored.length + 1, total), button_label: t.continueButton });
  }
  if (remaining > 0) {
    if (forcedChoice) nodes.push(choiceNode());
    else for (const p of plan.slice(restored.length)) nodes.push(storageNotice, trialNode(p));
    nodes.push(stopped);
  }

  let restoredIntoData = false;
  const timeline = {
    timeline: nodes.length ? nodes : [{ timeline: [], conditional_function: () => false }],
    // The rows kept from before the reload join jsPsych's data where the session
    // starts, so the data saved at the end hold each trial once, in trial order.
    on_timeline_start: () => {
      if (restoredIntoData) return;
      restoredIntoData = true;
      for (const row of restored) {
        jsPsych.data.get().push(row);
        rows.push(row);
      }
    },
  };

  return {
    /** The jsPsych timeline node of the trials still to run (all of them unless resumed). */
    timeline,
    /**
     * Every planned trial: trial, repetition, condition (index), name, extras,
     * parameters, offsets and start lengths. Forced choice plans none ([]): its
     * procedure picks each trial as the answers come.
     */
    plan,
    /** "adjust" or "forced-choice". */
    procedure: procedure.procedure,
    /** Forced choice: the trials per condition and bar, and the range of d ({ min, max }); null for adjustment. */
    choice: forcedChoice ? { trials: procedure.trials, range: { ...procedure.range } } : null,
    /** How many trials the session runs. */
    trials: total,
    /** The data file's columns, the desktop's, for this table and procedure. */
    columns,
    participant,
    session,
    /** The seed of the plan: the one given, or the one drawn (and kept across a reload). */
    get seed() { return facts.seed; },
    /** When the session first started (ISO 8601 with offset). */
    get started() { return facts.started.iso; },
    /** How many trials had rows stored before this page loaded. */
    resumedTrials: restored.length,
    /** The session was saved and cleared before this page loaded: its timeline only says so. */
    done: done !== null,
    /** This tab stopped: its session was ended or taken over elsewhere. */
    get stopped() { return lost; },
    /** Why the browser cannot keep the rows (in the participant's words), or null. */
    get storageProblem() { return storageProblem; },
    /** The rows of the trials ended so far, restored ones included. */
    get rows() { return rows.slice(); },
    /** Whether every planned trial has ended. */
    get complete() { return !lost && !done && rows.length >= total; },
    /** The desktop's name for the session's data file: PARTICIPANT_sN_YYYYMMDD_HHMMSS.csv. */
    fileName(extension = "csv") {
      return `${participant}_s${session}_${facts.started.file}.${extension}`;
    },
    /**
     * Figures added to every later row, kept across a reload with the session: the
     * page's measures, under the names of the row's page columns (core.dataTable's
     * source "page": core.column.pixelPitchMm, core.column.viewingDistanceMm).
     */
    setMeasures(measures) {
      const pageColumns = core.dataTable.filter((c) => c.source === "page").map((c) => c.name);
      const unknown = Object.keys(measures).filter((name) => !pageColumns.includes(name));
      if (unknown.length) throw new Error(`ponzo: ${unknown.join(", ")}: no measure of the page's; these are: ${pageColumns.join(", ")}`);
      facts.measures = { ...facts.measures, ...measures };
      if (store && !storageProblem && stillOurs()) {
        try {
          store.writeFacts(facts);
        } catch (error) {
          storageProblem = storageReason(error, t);
        }
      }
    },
    /** Where the rows are sent as their trials end (host.js), or null. */
    host,
    /**
     * Waits until the host has acknowledged every row handed to it, at most timeoutMs
     * (sending goes on after), and writes each row's answer into its host_status
     * column in jsPsych's data ("acknowledged", "unsent" or "refused: WHY"). Resolves
     * to the rows not acknowledged: [{ key, trial, why, refused }]; at once to [] without a host.
     */
    async settleHost(timeoutMs = 10000) {
      if (!sender) return [];
      const unsent = await sender.settle(timeoutMs);
      for (const row of rows) {
        const status = sender.statusOf(row);
        // A row restored after a reload and acknowledged by an earlier page is no longer
        // in the outbox; one from a page that sent nothing has no session identity.
        row[core.hostColumns.hostStatus] = status ?? (row[core.hostColumns.sessionId] ? "acknowledged" : "unsent");
      }
      return unsent;
    },
    /** The measures set so far (restored with the session after a reload). */
    get measures() { return { ...facts.measures }; },
    /**
     * Removes the stored rows, leaving the mark that the session is done (a reload then
     * runs nothing), and frees the session for other tabs: call it once the complete
     * data have been handed to saving. Refuses while trials are still to run, as their
     * rows would go.
     */
    clear() {
      if (!this.complete) throw new Error(`ponzo: ${total - rows.length} trials still to run; the stored rows stay`);
      try {
        if (store && !storageProblem && stillOurs()) {
          // The mark first: a page that goes between the two steps is done, not started anew.
          store.writeFacts({ ...facts, done: { file: this.fileName("csv"), at: localStamp().iso } });
          store.clearRows();
        }
      } catch (error) {
        // The data are saved: rows left behind are saved once more after a reload, never lost.
        console.error(`ponzo: the stored rows could not be cleared: ${error}`);
      } finally {
        claim.release();
      }
    },
  };
}

/**
 * Asks for the participant's ID on the page (before jsPsych runs); resolves to the
 * text typed, without blanks at either end. An ID the desktop would refuse is refused
 * here, with the desktop's reason, and the participant may type another.
 */
export function askParticipant(display_element, language) {
  const t = texts(language);
  display_element.innerHTML = `<form class="ponzo-participant" style="max-width:30em;margin:20vh auto;text-align:center">
      <p><label for="ponzo-participant"></label></p>
      <p><input id="ponzo-participant" name="participant" autocomplete="off" size="24"></p>
      <p class="ponzo-participant-problem" role="alert" style="color:#a00"></p>
      <p><button type="submit" class="jspsych-btn"></button></p></form>`;
  const form = display_element.querySelector("form");
  form.querySelector("label").textContent = t.participantPrompt;
  form.querySelector("button").textContent = t.participantButton;
  const input = form.querySelector("input");
  input.focus();
  return new Promise((resolve) => {
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      const participant = core.trimBlanks(input.value);
      const refused = participant === "" ? t.participantMissing : core.participantProblem(participant);
      if (refused) {
        form.querySelector(".ponzo-participant-problem").textContent =
          participant === "" ? refused : t.participantRefused(refused);
        return;
      }
      display_element.innerHTML = "";
      resolve(participant);
    });
  });
}
