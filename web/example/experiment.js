// ponzo's example experiment: instructions, the virtual chinrest (the screen's pixel
// size and the viewing distance, recorded in every row), the trials of the README's
// conditions table, then saving the data as a CSV file and a thank-you page.
//
// URL parameters:
//   participant=ID   the participant (PROLIFIC_PID=ID, as Prolific passes it, does the same);
//                    without either the page asks for it
//   session=N        the session number (default 1)
//   seed=N           the seed of the order and the start values, or of forced choice's
//                    interleaving (default: drawn, and recorded)
//   procedure=forced-choice  the forced-choice procedure instead of adjustment, as
//                    `ponzo --procedure forced-choice` runs it; trials=N (per condition
//                    and bar, default 40) and range=MIN..MAX (default -30..30) with it
//   lang=ja          the participant's texts in Japanese (default: English)
//   quick=1          skip the instructions and the calibration, for a quick look
//   host=URL         send each trial's row as it ends to the lab's endpoint at URL (https:)
//   host=jatos       ... to JATOS (jatos.js is loaded from the study's folder; on JATOS
//                    with jatos.js in the page, JATOS is the host without this)
//   host_format=csv  POST rows to the endpoint as CSV (default: JSON)
//   host_token=T     the study's token the endpoint asks for (a study writes it into its page)
// Without a host the data are saved in the browser's downloads only; with one, too.
"use strict";

const { createSession, askParticipant, tableMessage, showRefusal } = jsPsychPonzo.session;

// The session as `ponzo --conditions conditions.tsv --repeat 2 --order random
// --start balanced:5..20` runs it on the desktop; with procedure=forced-choice, as
// `ponzo --conditions conditions.tsv --procedure forced-choice` does.
const SESSION = { table: "conditions.tsv", repeat: 2, order: "random", start: "balanced:5..20" };

async function main() {
  const params = new URLSearchParams(window.location.search);
  const language = params.get("lang") === "ja" ? "ja" : "en";
  document.documentElement.lang = language;
  const t = jsPsychPonzo.i18n.texts(language);
  // The page's body, as jsPsych takes it by default: keys reach jsPsych's listeners
  // (the chinrest's space bar) wherever the focus is.
  const display = document.body;

  try {
    // The table's bytes, so that one not saved as UTF-8 is refused as the desktop refuses it.
    const response = await fetch(SESSION.table);
    if (!response.ok) throw new Error(`ponzo: cannot read '${SESSION.table}': ${response.status} ${response.statusText}`);
    const conditions = new Uint8Array(await response.arrayBuffer());
    // A table the desktop refuses is refused here too, before anything is asked.
    jsPsychPonzo.core.readConditions(conditions);
    const forcedChoice = params.get("procedure") === "forced-choice";
    // The procedure's options, refused (as the desktop refuses them) before anything is asked.
    const procedure = { procedure: params.get("procedure"), trials: params.get("trials"), range: params.get("range") };
    const checked = jsPsychPonzo.core.procedureOptions(procedure);
    if (forcedChoice) jsPsychPonzo.core.checkChoiceTable(conditions, checked.range);
    else jsPsychPonzo.core.checkStartRule(conditions, SESSION.start);
    const plan = forcedChoice ? procedure : { repeat: SESSION.repeat, order: SESSION.order, start: SESSION.start };

    const participant = params.get("participant") ?? params.get("PROLIFIC_PID") ?? await askParticipant(display, language);

    const hostName = params.get("host");
    // On JATOS, jatos.js is ready only once its onLoad has come.
    if (hostName === "jatos" || (!hostName && window.jatos)) await loadJatos();

    const jsPsych = initJsPsych({ on_finish: () => finish(jsPsych, session, display, t) });
    // Waits, saying so, while the same session runs in another tab.
    const session = await createSession(jsPsych, {
      conditions,
      ...plan,
      seed: params.get("seed"),
      participant,
      session: params.get("session") ?? 1,
      language,
      trial: { prompt: forcedChoice ? t.choicePrompt : t.trialPrompt },
      storageName: "ponzo-example",
      display,
      host: hostName,
      hostFormat: params.get("host_format") ?? "json",
      hostToken: params.get("host_token"),
    });

    const quick = params.get("quick") === "1";
    const timeline = [];
    // A participant back after a reload has read the instructions and been measured;
    // a session already done only says so.
    if (!quick && session.resumedTrials === 0 && !session.done) {
      timeline.push({
        type: jsPsychInstructions,
        pages: forcedChoice ? [t.instructions[0], t.choiceInstructions, t.instructions[2]] : t.instructions,
        show_clickable_nav: true,
        button_label_previous: t.previousButton,
        button_label_next: t.nextButton,
      });
      timeline.push({
        type: jsPsychVirtualChinrest,
        ...t.chinrest,
        blindspot_reps: 3,
        // The chinrest must not rescale the page: ponzo's pictures are one raster pixel on one device pixel.
        resize_units: "none",
        on_finish: (data) => {
          // The chinrest measures CSS pixels; a stimulus pixel is a device pixel.
          const column = jsPsychPonzo.core.column;
          session.setMeasures({
            [column.pixelPitchMm]: 1 / (data.px2mm * window.devicePixelRatio),
            [column.viewingDistanceMm]: data.view_dist_mm,
          });
        },
      });
    }
    timeline.push(session.timeline);
    window.ponzo = { jsPsych, session };  // for a look from the console
    await jsPsych.run(timeline);
  } catch (error) {
    // The desktop's message, on the page and in the console: never a blank page.
    showRefusal(display, tableMessage(error, SESSION.table));
  }
}

// jatos.js from the study's folder, as JATOS serves it, and its start.
function loadJatos() {
  if (window.jatos) return new Promise((resolve) => jatos.onLoad(resolve));
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = "jatos.js";
    script.onload = () => jatos.onLoad(resolve);
    script.onerror = () => reject(new Error("ponzo: host=jatos, but jatos.js could not be loaded: is the page running on JATOS?"));
    document.head.append(script);
  });
}

async function finish(jsPsych, session, display, t) {
  // Ended early, or stopped because another tab took the session: the stored rows stay.
  if (!session.complete) return;
  const file = session.fileName("csv");
  const page = (html) => {
    display.innerHTML = `<div style="max-width:40em;margin:20vh auto;text-align:center">${html}</div>`;
  };
  // Each row went to the host as its trial ended; the last answers are awaited for a
  // while, and each row's host_status says what came of it.
  let unsent = [];
  if (session.host) {
    page(t.sending);
    unsent = await session.settleHost(15000);
  }
  // Saving. jsPsych's local save puts the CSV into the participant's downloads, as a
  // lab computer keeps its data file, with a host or without.
  jsPsych.data.get().localSave("csv", file);
  // JATOS: the complete data take the place of the rows appended one by one.
  if (session.host?.finish) {
    try {
      await session.host.finish(jsPsych.data.get().csv());
    } catch (error) {
      console.error(`ponzo: the complete data could not be handed to the host: ${error}`);
    }
  }
  // Rows the host has not acknowledged stay in the browser's outbox all the same.
  session.clear();
  page(t.thanks + t.savedAs(file) + (unsent.length ? t.hostUnsent(unsent.length) : ""));
}

main();
