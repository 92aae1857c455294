// The package's entry: the plugin (default export) and the WebAssembly core, for
// helpers that plan a session or check a table before any trial.
import PonzoPlugin from "./plugin.js";

export * as core from "./core.js";
export { PonzoError } from "./core.js";
export { DevicePixelLayout } from "./layout.js";
export { showRefusal } from "./plugin.js";
export default PonzoPlugin;
