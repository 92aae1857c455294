// The names that become part of a file name, in the browser's WebAssembly: each case of
// tests/names.tsv (the table the desktop's core_tests read too) gets the same answer,
// a participant ID through the exported rule and a condition's name through the
// conditions reader. Node alone: no browser is needed to ask the WebAssembly.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const core = await import(path.join(webRoot, "dist/core.js"));

// The table's text column: \\ is a backslash, \xHH a byte; the rest is UTF-8 as it stands.
function unescaped(field, line) {
  const bytes = [];
  const raw = Buffer.from(field, "utf8");
  for (let i = 0; i < raw.length; i++) {
    if (raw[i] !== 0x5c) {
      bytes.push(raw[i]);
      continue;
    }
    const rest = raw.subarray(i, i + 4).toString("latin1");
    if (rest.startsWith("\\\\")) {
      bytes.push(0x5c);
      i += 1;
    } else if (/^\\x[0-9A-Fa-f]{2}$/.test(rest)) {
      bytes.push(parseInt(rest.slice(2), 16));
      i += 3;
    } else {
      throw new Error(`names.tsv:${line}: a backslash that is neither \\\\ nor \\xHH`);
    }
  }
  return Uint8Array.from(bytes);
}

function verdict(field, line) {
  if (field !== "ok" && field !== "refused") throw new Error(`names.tsv:${line}: '${field}' is neither ok nor refused`);
  return field === "ok";
}

function readCases() {
  const lines = fs.readFileSync(path.join(webRoot, "..", "tests", "names.tsv"), "utf8").split("\n");
  const cases = [];
  let header = true;
  lines.forEach((text, k) => {
    if (text === "" && k === lines.length - 1) return;  // after the final line end
    if (text.startsWith("#")) return;
    if (header) {
      header = false;
      return;
    }
    const line = k + 1;
    const fields = text.split("\t");
    if (fields.length !== 3) throw new Error(`names.tsv:${line}: not three fields`);
    cases.push({ line, text: fields[0], bytes: unescaped(fields[0], line), participant: verdict(fields[1], line), condition: verdict(fields[2], line) });
  });
  return cases;
}

const concat = (...parts) => {
  const encoded = parts.map((p) => (typeof p === "string" ? new TextEncoder().encode(p) : p));
  const all = new Uint8Array(encoded.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of encoded) {
    all.set(p, at);
    at += p.length;
  }
  return all;
};

// Why the conditions reader refuses a table naming a row so, or null.
function tableRefuses(bytes) {
  try {
    core.readConditions(concat("name\n", bytes, "\n"));
    return null;
  } catch (error) {
    if (!(error instanceof core.PonzoError)) throw error;
    return error.message;
  }
}

describe("names.tsv in the browser", () => {
  for (const c of readCases()) {
    test(`line ${c.line}: '${c.text}'`, () => {
      const participant = core.participantProblem(c.bytes);
      assert.equal(participant === null, c.participant, `as a participant: ${participant ?? "accepted"}`);
      if (participant !== null) assert.equal(typeof participant, "string");
      const condition = tableRefuses(c.bytes);
      assert.equal(condition === null, c.condition, `as a condition: ${condition ?? "accepted"}`);
    });
  }
});

test("a participant ID as a JavaScript string gets the desktop's message", () => {
  assert.equal(core.participantProblem("Com1"), "the participant 'Com1' is a device name on Windows, which no file can take");
  assert.equal(core.participantProblem("参加者 01"), null);
});

// tests/blanks.tsv: the blanks the participant dialogs drop, here as on the desktop.
test("blanks.tsv: the page trims a typed ID as the desktop's dialogs do", () => {
  const lines = fs.readFileSync(path.join(webRoot, "..", "tests", "blanks.tsv"), "utf8").split("\n");
  const field = (text, line) => (text === "<>" ? "" : new TextDecoder().decode(unescaped(text, line)));
  let rows = 0;
  lines.forEach((text, i) => {
    if (text === "" || text.startsWith("#") || text.startsWith("typed\t")) return;
    const [typed, trimmed] = text.split("\t");
    assert.equal(core.trimBlanks(field(typed, i + 1)), field(trimmed, i + 1), `blanks.tsv:${i + 1}`);
    rows += 1;
  });
  assert.ok(rows > 10);
});
