// Bundles the plugin as jsPsych's own plugins ship: an ES module, a CommonJS module
// and a script-tag build (global jsPsychPonzo), the WebAssembly inside each, so a host
// serves one file. dist/core.js is the WebAssembly core alone, without jsPsych. The
// script-tag build comes twice: index.browser(.min).js runs the adjustment alone, its
// module without the forced-choice procedure (a sixth of it) so that a page of the
// adjustment loads no more than it needs; index.browser.choice(.min).js runs both.
import fs from "node:fs";

import { build } from "esbuild";

/**
 * The module's bytes as the text of a JavaScript string, one character per byte:
 * printable ASCII as it is, any other byte as \xHH. Plain ASCII, so the bundle reads
 * the same whatever encoding a page gives its scripts; and gzip packs it to about
 * 7/6 of the module's own gzipped size, where base64 (esbuild's binary loader)
 * would take 4/3. The bench finds the module in the bundle by this text.
 */
export function wasmText(bytes) {
  let text = "";
  for (const byte of bytes)
    text += byte >= 0x20 && byte < 0x7f && byte !== 0x22 && byte !== 0x5c ? String.fromCharCode(byte) : `\\x${byte.toString(16).padStart(2, "0")}`;
  return text;
}

const wasmAsText = {
  name: "wasm-as-text",
  setup(b) {
    b.onLoad({ filter: /\.wasm$/ }, (args) => ({
      contents: `export default Uint8Array.from("${wasmText(fs.readFileSync(args.path))}", (c) => c.charCodeAt(0));`,
      loader: "js",
    }));
  },
};

const common = {
  bundle: true,
  plugins: [wasmAsText],
  target: "es2020",
  logLevel: "warning",
};

// In the script-tag build jsPsych is the page's global jsPsychModule, as in
// jsPsych's own browser builds; the global jsPsychPonzo is the plugin, carrying the
// module's other exports (core, PonzoError, showRefusal, DevicePixelLayout).
const scriptTagFooter =
  "jsPsychPonzo = Object.assign(jsPsychPonzo.default, " +
  "Object.fromEntries(Object.entries(jsPsychPonzo).filter(([k]) => k !== \"default\")));";
const jspsychGlobal = {
  name: "jspsych-global",
  setup(b) {
    b.onResolve({ filter: /^jspsych$/ }, () => ({ path: "jspsych", namespace: "jspsych-global" }));
    b.onLoad({ filter: /.*/, namespace: "jspsych-global" }, () => ({
      contents: "export const ParameterType = jsPsychModule.ParameterType;",
    }));
  },
};

// The module without forced choice in place of the whole one.
const adjustmentModule = {
  name: "adjustment-module",
  setup(b) {
    b.onResolve({ filter: /ponzo\.wasm$/ }, (args) => ({
      path: new URL("build/ponzo-adjustment.wasm", import.meta.url).pathname,
    }));
  },
};

if (process.argv[1] === new URL(import.meta.url).pathname) await Promise.all([
  build({ ...common, entryPoints: ["src/index.js"], format: "esm", external: ["jspsych"], outfile: "dist/index.js" }),
  build({ ...common, entryPoints: ["src/index.js"], format: "cjs", external: ["jspsych"], outfile: "dist/index.cjs" }),
  build({ ...common, entryPoints: ["src/core.js"], format: "esm", outfile: "dist/core.js" }),
  ...[false, true].flatMap((minify) =>
    [false, true].map((choice) =>
      build({
        ...common,
        entryPoints: ["src/index.js"],
        format: "iife",
        globalName: "jsPsychPonzo",
        footer: { js: scriptTagFooter },
        plugins: choice ? [wasmAsText, jspsychGlobal] : [adjustmentModule, wasmAsText, jspsychGlobal],
        minify,
        outfile: `dist/index.browser${choice ? ".choice" : ""}${minify ? ".min" : ""}.js`,
      }),
    ),
  ),
]);
