// Each ended trial's row leaves the browser as the trial ends, for the lab's host: a
// participant who abandons at trial 30 of 40 still leaves the lab 30 rows.
//
// A row goes into an outbox in the browser's storage (beside the session's stored
// rows) in the same task that ended the trial, and is sent at once. It stays in the
// outbox until the host acknowledges it: a network failure or a busy host is tried
// again after a growing pause, a reload sends what the outbox holds, and the end of
// the session waits a bounded time for the last answers. A row may therefore reach a
// host twice (its answer was lost on the way back, the page went before it came), and
// rows may arrive out of trial order: each carries a key (participant, session
// identity, trial, attempt) by which a host drops the second copy, and its trial
// number puts it in place.
//
// Two hosts are built in: a plain HTTPS endpoint that the lab runs (endpointHost, one
// POST per row; web/endpoint.mjs is one) and JATOS (jatosHost, jatos.appendResultData
// per row). docs/online.md says what an endpoint must answer.
import { column, hostColumns } from "./core.js";
import { csvOfRow } from "./csv.js";

export { csvOfRow };

/** The text of a row's key: PARTICIPANT/SESSION_ID/TRIAL/ATTEMPT (an ID never holds a '/'). */
export function rowKey(row) {
  return [row[column.participant], row[hostColumns.sessionId], row[column.trial], row[hostColumns.attempt]].join("/");
}

// What a host's answer means for a row: acknowledged (the host has it, or had it
// already), try again later, or refused (kept in the browser, not sent again in this page).
const acknowledged = () => ({ outcome: "acknowledged" });
const retry = (why) => ({ outcome: "retry", why });
const refused = (why) => ({ outcome: "refused", why });

/** Whether an answer's body echoes the row's key: the key as plain text, or JSON { "key": KEY }. */
function echoesKey(body, key) {
  const text = body.trim();
  if (text === key) return true;
  try {
    return JSON.parse(text)?.key === key;
  } catch {
    return false;
  }
}

/**
 * A plain HTTP(S) endpoint of the lab's: each row is POSTed to `url` on its own, as
 * JSON (the row's object; the default) or as CSV (csvOfRow). The endpoint answers
 * 2xx with the row's key (plain text or JSON {"key": ...}) once it has stored the row,
 * 409 for a row it has already (both acknowledge it); 408, 425, 429, 5xx or no answer
 * mean "try again"; any other answer refuses the row, which then stays in the browser.
 * `token`: the study's token, sent with every row as "authorization: Bearer TOKEN"
 * (web/endpoint.mjs --token-file asks for it).
 */
export function endpointHost(url, { format = "json", timeoutMs = 15000, token = null } = {}) {
  if (format !== "json" && format !== "csv") throw new Error(`ponzo: '${format}' is no row format: json or csv`);
  if (token !== null && (typeof token !== "string" || !/^[\x21-\x7e]+$/.test(token)))
    throw new Error("ponzo: the host's token is text of visible ASCII characters, without blanks");
  const address = new URL(url, typeof location === "undefined" ? undefined : location.href);
  // Rows are a participant's answers: never over plain HTTP, except to this machine.
  const local = ["localhost", "127.0.0.1", "[::1]"].includes(address.hostname);
  if (address.protocol !== "https:" && !(address.protocol === "http:" && local))
    throw new Error(`ponzo: the host '${url}' is not an https: address`);
  return {
    kind: "endpoint",
    url: address.href,
    async send(row, key) {
      const controller = new AbortController();
      const timer = setTimeout(() => controller.abort(), timeoutMs);
      let response, body;
      try {
        response = await fetch(address.href, {
          method: "POST",
          headers: {
            "content-type": format === "json" ? "application/json" : "text/csv; charset=utf-8",
            ...(token === null ? {} : { authorization: `Bearer ${token}` }),
          },
          body: format === "json" ? JSON.stringify(row) : csvOfRow(row),
          // The request outlives the page, so a row sent as the page goes still arrives.
          keepalive: true,
          signal: controller.signal,
          cache: "no-store",
          credentials: "omit",
        });
        body = await response.text();
      } catch (error) {
        return retry(error?.name === "AbortError" ? `no answer within ${timeoutMs} ms` : `no answer (${error?.message ?? error})`);
      } finally {
        clearTimeout(timer);
      }
      const status = `${response.status}${response.statusText ? ` ${response.statusText}` : ""}`;
      if (response.status === 409) return acknowledged();
      if (response.ok) return echoesKey(body, key) ? acknowledged() : refused(`${status} without the row's key`);
      if (response.status >= 500 || [408, 425, 429].includes(response.status)) return retry(status);
      return refused(status);
    },
  };
}

/**
 * JATOS: each row is appended to the component's result data with
 * jatos.appendResultData, as CSV (csvOfRow: a header line and the row); its promise
 * resolved acknowledges the row. finish(text) puts the complete data in their place
 * with jatos.submitResultData (which replaces what was appended).
 */
export function jatosHost(jatos) {
  if (!jatos || typeof jatos.appendResultData !== "function")
    throw new Error("ponzo: the host 'jatos' needs jatos.js on the page (<script src=\"jatos.js\">)");
  // jatos.js takes callbacks and, in its later versions, also returns a promise.
  const call = (name, text) => new Promise((resolve, reject) => {
    const promise = jatos[name](text, resolve, reject);
    if (promise && typeof promise.then === "function") promise.then(resolve, reject);
  });
  return {
    kind: "jatos",
    async send(row) {
      try {
        await call("appendResultData", csvOfRow(row));
        return acknowledged();
      } catch (error) {
        return retry(`jatos.appendResultData failed (${error?.message ?? error})`);
      }
    },
    finish: (text) => call("submitResultData", text),
  };
}

/**
 * The host a page names: "jatos" (jatos.js loaded on the page), an endpoint's
 * address (with the study's `token`, if the endpoint asks for one), or a host object made above; null or "" for none. Where the page has
 * jatos.js loaded and names no host, JATOS is the host.
 */
export function hostFrom(named, { format, token = null } = {}) {
  const jatos = typeof window !== "undefined" ? window.jatos : undefined;
  if (named && typeof named === "object") return named;
  if (named === "jatos" || ((named === undefined || named === null || named === "") && jatos)) return jatosHost(jatos);
  if (named === undefined || named === null || named === "") return null;
  return endpointHost(String(named), { format, token });
}

// Rows sent at once; the others wait for one of them to be answered.
const MAX_IN_FLIGHT = 4;

/**
 * The outbox of one session's storage key: every row handed to send() is stored
 * under KEY/outbox/SESSION_ID/TRIAL/ATTEMPT until the host acknowledges it.
 *
 * options: firstRetryMs (the first pause after a failure, 500; each next one twice as
 * long, up to maxRetryMs, 30000).
 */
export class RowSender {
  constructor(host, storage, key, { firstRetryMs = 500, maxRetryMs = 30000 } = {}) {
    this.host = host;
    this.storage = storage;
    this.prefix = `${key}/outbox/`;
    this.firstRetryMs = firstRetryMs;
    this.maxRetryMs = maxRetryMs;
    this.pending = new Map();  // key -> { row, storageKey, failures, nextAt, inFlight, refused }
    this.settled = new Map();  // key -> "acknowledged" or the reason of a refusal
    this.waiters = new Set();
    this.timer = null;
    if (typeof window !== "undefined") window.addEventListener("online", () => this.retryNow());
  }

  storageKey(row) {
    return `${this.prefix}${row[hostColumns.sessionId]}/${row[column.trial]}/${row[hostColumns.attempt]}`;
  }

  /** Stores the row in the outbox (in this task) and sends it. */
  send(row) {
    const key = rowKey(row);
    const storageKey = this.storageKey(row);
    try {
      this.storage?.setItem(storageKey, JSON.stringify(row));
    } catch (error) {
      // Sent all the same; only a reload before the answer would lose the resend.
      console.error(`ponzo: trial ${row[column.trial]} could not be kept in the browser until its host has it: ${error}`);
    }
    this.settled.delete(key);
    this.pending.set(key, { row, storageKey, failures: 0, nextAt: 0, inFlight: false, refused: null });
    this.pump();
  }

  /** Sends every row the outbox holds (left by an earlier page of this session's key). */
  resendStored() {
    if (!this.storage) return 0;
    const found = [];
    for (let k = 0; k < this.storage.length; k++) {
      const name = this.storage.key(k);
      if (name?.startsWith(this.prefix)) found.push(name);
    }
    for (const storageKey of found) {
      let row = null;
      try {
        row = JSON.parse(this.storage.getItem(storageKey));
      } catch {
        // Left as it is: a damaged entry is kept, never sent half.
      }
      if (!row || typeof row !== "object") continue;
      const key = rowKey(row);
      if (!this.pending.has(key)) this.pending.set(key, { row, storageKey, failures: 0, nextAt: 0, inFlight: false, refused: null });
    }
    this.pump();
    return found.length;
  }

  /** "acknowledged", "unsent", "refused: WHY", or null for a row never handed over. */
  statusOf(row) {
    const key = rowKey(row);
    const entry = this.pending.get(key);
    if (entry) return entry.refused ? `refused: ${entry.refused}` : "unsent";
    return this.settled.get(key) ?? null;
  }

  /** The rows not acknowledged yet: [{ key, trial, why }] (why: the last failure, or null). */
  unsent() {
    return [...this.pending.entries()].map(([key, e]) => ({ key, trial: e.row[column.trial], why: e.refused ?? e.lastWhy ?? null, refused: e.refused !== null }));
  }

  /** Tries every row not acknowledged at once (the network is back, the session ends). */
  retryNow() {
    for (const entry of this.pending.values()) if (!entry.refused) entry.nextAt = 0;
    this.pump();
  }

  /**
   * Waits until every row is acknowledged or refused, or timeoutMs has passed
   * (sending goes on after); resolves to unsent().
   */
  async settle(timeoutMs) {
    this.retryNow();
    const busy = () => [...this.pending.values()].some((e) => !e.refused);
    if (busy()) {
      await new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          this.waiters.delete(check);
          resolve();
        };
        const check = () => { if (!busy()) done(); };
        const timer = setTimeout(done, timeoutMs);
        this.waiters.add(check);
      });
    }
    return this.unsent();
  }

  pump() {
    clearTimeout(this.timer);
    this.timer = null;
    const now = Date.now();
    let next = Infinity;
    let inFlight = [...this.pending.values()].filter((e) => e.inFlight).length;
    for (const [key, entry] of this.pending) {
      if (entry.inFlight || entry.refused) continue;
      // A few at a time: a browser allows requests that outlive the page only up to
      // 64 KiB in all, and an outbox that filled while offline should not flood the host.
      if (entry.nextAt <= now && inFlight < MAX_IN_FLIGHT) {
        inFlight += 1;
        this.attempt(key, entry);
      } else if (entry.nextAt > now) {
        next = Math.min(next, entry.nextAt);
      }
    }
    if (next < Infinity) this.timer = setTimeout(() => this.pump(), next - now);
  }

  async attempt(key, entry) {
    entry.inFlight = true;
    let answer;
    try {
      answer = await this.host.send(entry.row, key);
    } catch (error) {
      answer = retry(String(error?.message ?? error));
    }
    entry.inFlight = false;
    if (this.pending.get(key) !== entry) return;
    if (answer.outcome === "acknowledged") {
      this.pending.delete(key);
      this.settled.set(key, "acknowledged");
      try {
        this.storage?.removeItem(entry.storageKey);
      } catch {
        // Left in the outbox: sent once more after a reload, and dropped by its key.
      }
    } else if (answer.outcome === "refused") {
      entry.refused = answer.why;
      console.error(`ponzo: the host refused trial ${entry.row[column.trial]} (${answer.why}); the row stays in this browser`);
    } else {
      entry.lastWhy = answer.why;
      entry.failures += 1;
      const pause = Math.min(this.maxRetryMs, this.firstRetryMs * 2 ** (entry.failures - 1));
      // A little spread, so that many participants' pages do not all come back at once.
      entry.nextAt = Date.now() + pause * (0.8 + 0.4 * Math.random());
    }
    for (const check of [...this.waiters]) check();
    this.pump();
  }
}
