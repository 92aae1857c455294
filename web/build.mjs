// Bundles the plugin as jsPsych's own plugins ship: an ES module, a CommonJS module
// and a script-tag build (global jsPsychPonzo), the WebAssembly inside each, so a host
// serves one file. dist/core.js is the WebAssembly core alone, without jsPsych.
import { build } from "esbuild";

const common = {
  bundle: true,
  loader: { ".wasm": "binary" },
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

await Promise.all([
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
      plugins: [jspsychGlobal],
      minify,
      outfile: minify ? "dist/index.browser.min.js" : "dist/index.browser.js",
    }),
  ),
]);
