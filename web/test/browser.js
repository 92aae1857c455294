// What the browser suites share: a small file server for web/, Debian's Chromium and
// Firefox ESR driven headless through puppeteer-core (never a downloaded browser),
// screenshots at device resolution and ponzo-render's BMP files to hold them against.
// browsers.js has the three engines on a private X screen.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { PNG } from "pngjs";
import puppeteer from "puppeteer-core";

import { createEndpoint } from "../endpoint.mjs";

export const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

export const chromium = process.env.PONZO_CHROMIUM ?? "/usr/bin/chromium";
export const firefox = process.env.PONZO_FIREFOX ?? "/usr/bin/firefox-esr";

/** A browser that is missing fails the suite: it is never skipped. */
export function needProgram(file, what) {
  if (!fs.existsSync(file)) throw new Error(`${what} is missing (${file}): scripts/install-deps.sh installs it`);
}

/** ponzo-render of the build under test: scripts/test.sh names it. */
export function renderProgram() {
  const program = process.env.PONZO_RENDER;
  if (!program) throw new Error("PONZO_RENDER must name the ponzo-render program to compare with");
  return program;
}

/** jsPsych's CSV (every field quoted, "" for a quote, CR LF line ends) as { header, rows }. */
export function readCsv(text) {
  const lines = text.split("\r\n").filter(Boolean);
  const split = (line) => [...line.matchAll(/"((?:[^"]|"")*)"/g)].map((m) => m[1].replaceAll('""', '"'));
  const header = split(lines[0]);
  return { header, rows: lines.slice(1).map((line) => Object.fromEntries(split(line).map((v, k) => [header[k], v]))) };
}

/** Serves web/ on 127.0.0.1; resolves to { url, close }. The same server as run-web.sh's. */
export { serve } from "../server.mjs";

/**
 * Chromium headless with a fresh profile. extraArgs such as --force-device-scale-factor;
 * without one the tests set the ratio per page by emulation.
 */
export async function launch(extraArgs = []) {
  needProgram(chromium, "Chromium");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    defaultViewport: null,
    userDataDir: profile,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--force-color-profile=srgb", "--window-size=1200,800", ...extraArgs,
    ],
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Firefox ESR headless over WebDriver BiDi with a fresh profile, at a display scale
 * (its own preference, as a participant's settings set it).
 */
export async function launchFirefox(scale) {
  needProgram(firefox, "Firefox ESR");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-firefox-"));
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: firefox,
    headless: true,
    defaultViewport: null,
    userDataDir: profile,
    args: ["--width=1200", "--height=800"],
    extraPrefsFirefox: {
      "layout.css.devPixelsPerPx": String(scale),
      "browser.shell.checkDefaultBrowser": false,
      "datareporting.policy.dataSubmissionEnabled": false,
      "app.update.enabled": false,
    },
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** The suite's trial page at an emulated device scale factor, or null for the screen's own. */
export async function trialPage(browser, server, dsf, { width = 1200, height = 800 } = {}) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  if (dsf !== null) await page.setViewport({ width, height, deviceScaleFactor: dsf });
  await page.goto(`${server.url}/test/pages/trial.html`);
  return page;
}

/** Starts trials in the page; returns the promise of jsPsych's data (to be awaited later). */
export function startTrials(page, trials) {
  return page.evaluate((t) => window.runTrials(t), trials);
}

/** Waits until the trial shows its stimuli (both canvases visible and placed). */
export async function waitShown(page) {
  await page.waitForSelector(".ponzo-row:not(.ponzo-hidden) canvas");
  // Two frames: the shown layout has been painted.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

/**
 * The device pixels the screen shows where a canvas is, as BMP pixel rows (bottom row
 * first, blue-green-red), from a screenshot of the whole viewport at device resolution.
 */
export async function screenRaster(page, selector) {
  const where = await page.$eval(selector, (canvas) => {
    const r = canvas.getBoundingClientRect();
    const dpr = window.devicePixelRatio;
    return { x: r.left * dpr, y: r.top * dpr, width: canvas.width, height: canvas.height, dpr };
  });
  let png;
  if (page.browser().protocol === "cdp") {
    const cdp = await page.createCDPSession();
    const { data } = await cdp.send("Page.captureScreenshot", { format: "png" });
    await cdp.detach();
    png = PNG.sync.read(Buffer.from(data, "base64"));
  } else {
    png = PNG.sync.read(Buffer.from(await page.screenshot({ type: "png" })));
  }
  const x0 = Math.round(where.x);
  const y0 = Math.round(where.y);
  const rowBytes = where.width * 3;
  const out = Buffer.alloc(rowBytes * where.height);
  for (let y = 0; y < where.height; y++) {
    const target = (where.height - 1 - y) * rowBytes;
    for (let x = 0; x < where.width; x++) {
      const source = ((y0 + y) * png.width + (x0 + x)) * 4;
      out[target + x * 3] = png.data[source + 2];
      out[target + x * 3 + 1] = png.data[source + 1];
      out[target + x * 3 + 2] = png.data[source];
    }
  }
  return { pixels: out, ...where, screenshot: { width: png.width, height: png.height } };
}

/** The pixel rows of a BMP file as ponzo-render writes it. */
export function bmpPixels(file) {
  const bytes = fs.readFileSync(file);
  return bytes.subarray(bytes.readUInt32LE(10));
}

/**
 * ponzo-render's test and comparison pictures for a parameter set given by column
 * name (the option names are the same but for dashes), as BMP pixel rows.
 */
export function renderPictures(parameters, folder) {
  const test = path.join(folder, "test.bmp");
  const comparison = path.join(folder, "comparison.bmp");
  const args = ["--test", test, "--comparison", comparison];
  for (const [column, value] of Object.entries(parameters)) args.push(`--${column.replaceAll("_", "-")}=${value}`);
  execFileSync(renderProgram(), args);
  return { test: bmpPixels(test), comparison: bmpPixels(comparison) };
}

/** How many pixels of two BMP pixel arrays differ. */
export function differingPixels(a, b) {
  if (a.length !== b.length) return Math.max(a.length, b.length) / 3;
  let n = 0;
  for (let i = 0; i < a.length; i += 3) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
  return n;
}

/**
 * `ponzo` of the build under test (PONZO_PROGRAM) with these arguments: the first line
 * of what it refused them with (status 2), or null when it started (its window is
 * closed at once).
 */
export function ponzoRefusal(args) {
  const program = process.env.PONZO_PROGRAM;
  if (!program) throw new Error("PONZO_PROGRAM must name the desktop ponzo to compare with");
  try {
    execFileSync(program, args, { stdio: "pipe", timeout: 5000, env: { ...process.env, QT_QPA_PLATFORM: "offscreen" } });
  } catch (e) {
    if (e.status === 2) return e.stderr.toString().split("\n")[0];
    if (e.signal === "SIGTERM") return null;
    throw e;
  }
  return null;
}

/** The endpoint (web/endpoint.mjs) on a server of its own: another origin than the page's, as a lab's is. */
export async function endpointServer(options) {
  const handle = createEndpoint({ log: () => {}, ...options });
  const server = http.createServer((request, response) => handle(request, response));
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/rows`,
    close() {
      server.closeAllConnections();
      server.close();
    },
  };
}

/** Run in the example's page: what it hands to saving is kept in the page (window.ponzoSaved) instead. */
export function catchSaving() {
  Object.getPrototypeOf(window.ponzo.jsPsych.data.get()).localSave = function (format, file) {
    (window.ponzoSaved ??= []).push({ format, file, text: this.csv() });
  };
}
