// Bundles the plugin as jsPsych's own plugins ship: an ES module, a CommonJS module
// and a script-tag build (global jsPsychPonzo), the WebAssembly inside each, so a host
// serves one file. dist/core.js is the WebAssembly core alone, without jsPsych.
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

if (process.argv[1] === new URL(import.meta.url).pathname) await Promise.all([
  build({ ...common, entryPoints: ["src/index.js"], format: "esm", external: ["jspsych"], outfile: "dist/index.js" }),
  build({ ...common, entryPoints: ["src/index.js"], format: "cjs", external: ["jspsych"], outfile: "dist/index.cjs" }),
  build({ ...common, entryPoints: ["src/core.js"], format: "esm", outfile: "dist/core.js" }),
  ...[false, true].map((minify) =>
    build({
      ...common,
      entryPoints: ["src/index.js"],
      format: "iife",
      globalName: "jsPsychPonzo",
      footer: { js: scriptTagFooter },
      plugins: [wasmAsText, jspsychGlobal],
      minify,
      outfile: minify ? "dist/index.browser.min.js" : "dist/index.browser.js",
    }),
  ),
]);
