// The WebAssembly core in Node: the plan and the conditions reader give the desktop
// program's answers (its plan_dump prints them), and a refusal leaves the core usable.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { differingPixels, ponzoRefusal, renderPictures, webRoot } from "./browser.js";

const core = await import(path.join(webRoot, "dist/core.js"));

function planProgram() {
  const program = process.env.PONZO_PLAN;
  if (!program) throw new Error("PONZO_PLAN must name the desktop build's plan_dump");
  return program;
}

let folder;
before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-web-core-"));
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));

// The desktop's plan, or its message for a refused table or start rule.
function desktopPlan(table, { repetitions, order, start, seed }) {
  const file = path.join(folder, "conditions.tsv");
  fs.writeFileSync(file, table);
  try {
    const out = execFileSync(planProgram(), [file, String(repetitions), order, start, String(seed)], { stdio: "pipe" });
    return out.toString().split("\n").filter(Boolean).map((line) => {
      const [trial, repetition, condition, upperOffset, lowerOffset] = line.split("\t").map(Number);
      return { trial, repetition, condition, upperOffset, lowerOffset };
    });
  } catch (e) {
    if (e.status !== 2) throw e;
    return { refused: e.stdout.toString().trim() };
  }
}

function browserPlan(table, options) {
  try {
    core.checkStartRule(table, options.start);
    return core.makePlan(table, options);
  } catch (e) {
    if (!(e instanceof core.PonzoError)) throw e;
    return { refused: e.message };
  }
}

const example = fs.readFileSync(path.join(webRoot, "..", "examples", "conditions.tsv"), "utf8");
const oneRow = "name\tlength\nonly\t150\n";
const sevenRows = "name\tkind\tlength\n" + [...Array(7)].map((_, k) => `c${k}\t${k % 2}\t${60 + 10 * k}\n`).join("");

describe("the plan", () => {
  const tables = { example, oneRow, sevenRows };
  const seeds = [0, 1, 12345, 2 ** 53 - 1];
  for (const [name, table] of Object.entries(tables)) {
    test(`of ${name} is the desktop's for every order, start rule, repetition count and seed`, () => {
      for (const order of ["sequential", "random", "full-random"])
        for (const start of ["same", "balanced:5..20", "balanced:1..1"])
          for (const repetitions of [1, 2, 3, 7])
            for (const seed of seeds) {
              const options = { repetitions, order, start, seed };
              assert.deepEqual(browserPlan(table, options), desktopPlan(table, options), JSON.stringify(options));
            }
    });
  }

  test("refuses a start rule that could start a bar below 1 pixel, as the desktop does", () => {
    const options = { repetitions: 2, order: "random", start: "balanced:50..150", seed: 3 };
    const desktop = desktopPlan(example, options);
    assert.ok(desktop.refused, "the desktop accepted it");
    assert.deepEqual(browserPlan(example, options), desktop);
  });
});

describe("the conditions reader", () => {
  const refused = [
    ["a value that is no integer", "name\tlength\nshort\t8O\n"],
    ["a kind beyond the window's two", "name\tkind\nk\t2\n"],
    ["a comparison column", "name\tupper_comparison\nu\t100\n"],
    ["a duplicate name", "name\tlength\na\t1\na\t2\n"],
    ["a row too short", "name\tlength\tblock\na\t1\n"],
    ["no rows", "name\tlength\n"],
    ["a column the data file writes", "name\tduration_ms\na\t1\n"],
    ["bytes that are not UTF-8", Buffer.from("name\tlength\ncaf\xe9\t100\n", "latin1")],
  ];
  for (const [what, table] of refused) {
    test(`refuses ${what} with the desktop's message`, () => {
      const desktop = desktopPlan(table, { repetitions: 1, order: "sequential", start: "same", seed: 0 });
      assert.ok(desktop.refused, "the desktop accepted it");
      const bytes = typeof table === "string" ? table : new Uint8Array(table);
      assert.throws(() => core.readConditions(bytes), (e) => {
        assert.ok(e instanceof core.PonzoError);
        assert.equal(e.type, "TableError");
        assert.equal(e.message, desktop.refused);
        return true;
      });
    });
  }

  test("gives the rows, their parameter texts as typed and the further columns", () => {
    const table = core.readConditions("\ufeffname\tkind\tlength\tblock\r\nA\t1\t0x50\tfirst\r\nB\t0\t120\tsecond\r\n");
    assert.deepEqual(table, {
      extraColumns: ["block"],
      rows: [
        { name: "A", line: 2, values: [["kind", "1"], ["length", "0x50"]], extras: ["first"] },
        { name: "B", line: 3, values: [["kind", "0"], ["length", "120"]], extras: ["second"] },
      ],
    });
    assert.deepEqual(core.dataColumns("name\tlength\tblock\nA\t1\tx\n").slice(0, 6),
      ["participant", "session", "trial", "repetition", "condition", "block"]);
  });

  test("a value's error carries the window's error-box text, line, column and text", () => {
    assert.throws(() => core.readConditions("name\tdiameter\tlength\nshort\t10\tabc\n"), (e) => {
      assert.deepEqual([e.line, e.column, e.problem, e.boxText, e.text],
        [2, 3, "bad value in column 'length'", "'abc' は整数ではありません.", "abc"]);
      return true;
    });
  });
});

describe("the painting", () => {
  // Beyond the screen tests' table: the extremes, in the core alone, against ponzo-render.
  const cases = [
    { diameter: "2147483647" },
    { diameter: "-2147483648", kind: "1" },
    { diameter: "-37", inducer_grey: "-1", background_grey: "$FFFFFFFF" },
    { length: "2147483647", upper_row: "0", lower_row: "399" },
    { length: "-2147483648", upper_row: "-2147483648", lower_row: "2147483647" },
    { kind: "-1", background_grey: "32640" },
    { kind: "1", diameter: "0", inducer_grey: "16777215", background_grey: "16777216" },
    { length: "401", upper_comparison: "0", lower_comparison: "-2147483648" },
  ];
  const toBmpRows = (rgba) => {
    const out = Buffer.alloc(400 * 400 * 3);
    for (let y = 0; y < 400; y++)
      for (let x = 0; x < 400; x++) {
        const b = ((399 - y) * 400 + x) * 3, q = (y * 400 + x) * 4;
        out[b] = rgba[q + 2];
        out[b + 1] = rgba[q + 1];
        out[b + 2] = rgba[q];
      }
    return out;
  };
  for (const parameters of cases) {
    test(`equals ponzo-render's for ${JSON.stringify(parameters)}`, () => {
      const length = parameters.length ?? "100";
      const upper = parameters.upper_comparison ?? length, lower = parameters.lower_comparison ?? length;
      const want = renderPictures({ ...parameters, upper_comparison: upper, lower_comparison: lower }, folder);
      const test = toBmpRows(core.paintTest(parameters));
      const comparison = toBmpRows(core.paintComparison(parameters, core.integer(upper), core.integer(lower)));
      assert.ok(test.equals(want.test), `test: ${differingPixels(test, want.test)} pixels differ`);
      assert.ok(comparison.equals(want.comparison), `comparison: ${differingPixels(comparison, want.comparison)} pixels differ`);
    });
  }
});

describe("the data row", () => {
  test("lines up with the data file's columns and writes the parameters as their values", () => {
    const table = "name\tblock\tpractice\nA\tfirst\t1\n";
    const columns = core.dataColumns(table);
    const row = core.dataRow({
      participant: "P01", session: 2, trial: 3, repetition: 1, condition: "A", extras: ["first", "1"],
      length: "$64", upper_start: 105, lower_start: 95, upper_setting: 97, lower_setting: 104,
      upper_steps: 8, lower_steps: 9, duration_ms: 2500.4, ended_by: "button", local_time: "2026-01-02T03:04:05.006+09:00",
    });
    assert.equal(row.length, columns.length);
    const byName = Object.fromEntries(columns.map((c, k) => [c, row[k]]));
    assert.deepEqual(
      [byName.block, byName.length, byName.upper_error, byName.lower_error, byName.duration_ms, byName.ended_by],
      ["first", "100", "-3", "4", "2500", "button"]);
  });

  test("as the file's line: quoted as the file quotes it, under the file's header", () => {
    const table = "name\tblock\nA\tfirst, second\n";
    assert.equal(core.dataHeader(table), core.dataColumns(table).join(",") + "\n");
    const line = core.dataLine({ participant: 'P "1", lab', session: 1, trial: 1, repetition: 1, condition: "A",
      extras: ["first, second"], ended_by: "closed" });
    assert.ok(line.startsWith('"P ""1"", lab",1,1,1,A,"first, second",0,100,'), line);
    assert.ok(line.endsWith(",closed,\n"), line);
  });
});

describe("the data table", () => {
  test("its desktop columns, a table's further columns before the first parameter, are the data file's header", () => {
    const table = "name\tlength\tblock\tnote\nA\t1\tx\ty\n";
    const desktop = core.dataTable.filter((c) => c.writer === "desktop").map((c) => c.name);
    const firstParameter = desktop.indexOf(core.fieldParameters[0].column);
    const header = [...desktop.slice(0, firstParameter), "block", "note", ...desktop.slice(firstParameter)];
    assert.equal(core.dataHeader(table), header.join(",") + "\n");
    assert.deepEqual(core.dataColumns(table), header);
    // The parameter columns are the parameter table's, in its order.
    assert.deepEqual(desktop.slice(firstParameter, firstParameter + core.fieldParameters.length),
      core.fieldParameters.map((row) => row.column));
  });

  test("every column has a kind, a source and a meaning; names and ids are each used once", () => {
    for (const c of core.dataTable) {
      assert.ok(["integer", "real", "text", "boolean"].includes(c.kind), `${c.name}: ${c.kind}`);
      assert.ok(["session", "trial", "row", "page", "key", "host"].includes(c.source), `${c.name}: ${c.source}`);
      assert.ok(c.meaning.length > 10, c.name);
      assert.equal(core.column[c.id], c.name);
    }
    assert.equal(new Set(core.dataTable.map((c) => c.name)).size, core.dataTable.length);
    assert.equal(new Set(core.dataTable.map((c) => c.id)).size, core.dataTable.length);
    assert.throws(() => core.column.upper_setting, /no data column 'upper_setting'/);
  });
});

describe("a session's options", () => {
  // `ponzo --conditions` with one option's value: its message, or null when it starts.
  function desktopRefusal(name, value) {
    const file = path.join(folder, "options.tsv");
    fs.writeFileSync(file, example);
    const args = ["--conditions", file, "--data", folder, `--${name}=${value}`];
    if (name !== "participant") args.push("--participant", "P");
    return ponzoRefusal(args);
  }

  const refused = [
    ["seed", "abc"], ["seed", "-1"], ["seed", "9007199254740992"], ["seed", "1.5"],
    ["session", "0"], ["session", "1000000"], ["session", "+3"],
    ["repeat", "0"], ["repeat", "1001"],
    ["order", "shuffled"], ["order", "Random"],
    ["start", "balanced:20..5"], ["start", "balanced:0..3"], ["start", "balanced:5..10001"], ["start", "none"],
    ["participant", "../up"], ["participant", " P"], ["participant", "a:b"], ["participant", "x".repeat(65)],
  ];
  test("a value the desktop refuses gets its message", () => {
    for (const [name, value] of refused) {
      const desktop = desktopRefusal(name, value);
      assert.ok(desktop, `the desktop took --${name}=${value}`);
      assert.throws(() => core.sessionOptions({ [name]: value }), (e) => {
        assert.equal(e.type, "UsageError");
        assert.equal(`ponzo: ${e.message}`, desktop);
        return true;
      }, `--${name}=${value}`);
    }
  });

  test("values the desktop takes, as texts or numbers, and the desktop's defaults", () => {
    assert.deepEqual(core.sessionOptions({}), {
      participant: null, session: null, repeat: 1, order: "sequential", seed: null,
      start: { balanced: false, min: 0, max: 0 }, startText: "same",
    });
    assert.deepEqual(core.sessionOptions({
      participant: "参加者 01", session: 999999, repeat: "1000", order: "full-random", seed: "9007199254740991",
      start: "balanced:1..10000",
    }), {
      participant: "参加者 01", session: 999999, repeat: 1000, order: "full-random", seed: 2 ** 53 - 1,
      start: { balanced: true, min: 1, max: 10000 }, startText: "balanced:1..10000",
    });
    assert.equal(core.sessionOptions({ seed: 0 }).seed, 0);
    assert.throws(() => core.sessionOptions({ sead: 1 }), { type: "UsageError", message: "unknown option '--sead'" });
  });
});

describe("the core after a refusal", () => {
  test("paints as before: each refusal takes a fresh instance", () => {
    const before = core.paintComparison({ length: "90" }, 95, 85);
    for (let k = 0; k < 3; k++) {
      assert.throws(() => core.validate({ diameter: "x" }, 0, 0), { message: "'x' は整数ではありません" });
      assert.throws(() => core.integer("--1"), core.PonzoError);
    }
    assert.deepEqual(core.paintComparison({ length: "90" }, 95, 85), before);
    assert.equal(core.step(2147483647, 1), -2147483648);
    assert.equal(core.startValue(100, -20), 80);
  });
});
