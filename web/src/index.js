// The package's entry: the plugin (default export) and the WebAssembly core, for
// helpers that plan a session or check a table before any trial.
import PonzoPlugin from "./plugin.js";
import * as i18n from "./i18n.js";
import * as session from "./session.js";
import * as host from "./host.js";

export * as core from "./core.js";
export { PonzoError } from "./core.js";
export { DevicePixelLayout } from "./layout.js";
export { showRefusal } from "./plugin.js";
export { createSession, askParticipant, tableMessage, localStamp } from "./session.js";
export { texts, LANGUAGES } from "./i18n.js";
export * as host from "./host.js";

// The session side: the script-tag build's one global is the plugin, so it rides on it
// (jsPsychPonzo.session.createSession, jsPsychPonzo.i18n.texts).
PonzoPlugin.session = session;
PonzoPlugin.i18n = i18n;
PonzoPlugin.host = host;

export default PonzoPlugin;
