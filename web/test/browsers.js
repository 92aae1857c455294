// The three engines a participant may bring, behind one small interface, each on its
// own private X server so that what reaches the screen can be read back from the X
// framebuffer as well as from the browser's own screenshot:
//   Chromium (Debian's chromium) and Firefox ESR (Debian's firefox-esr) through
//   puppeteer-core, Chromium over CDP and Firefox over WebDriver BiDi;
//   WebKitGTK (Debian's webkit2gtk-driver) through WebKit's WebDriver, WebKitWebDriver,
//   with its MiniBrowser.
// The device scale is the display's, as a participant's settings give it: Chromium's
// --force-device-scale-factor, Firefox's layout.css.devPixelsPerPx, GTK's GDK_SCALE
// (whole numbers only). A browser that is missing is an error, never a skipped test.
import { execFile, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";

import { PNG } from "pngjs";
import puppeteer from "puppeteer-core";

import { chromium, firefox, needProgram } from "./browser.js";
import { startDriver, WebDriverSession } from "./webdriver.js";

const run = promisify(execFile);

const webkitDriver = process.env.PONZO_WEBKIT_DRIVER ?? "/usr/bin/WebKitWebDriver";
const miniBrowser = process.env.PONZO_WEBKIT_BROWSER ?? webkitBrowser();

function webkitBrowser() {
  const found = ["/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"]
    .flatMap((lib) => ["webkit2gtk-4.1", "webkit2gtk-4.0"].map((v) => path.join(lib, v, "MiniBrowser")))
    .find((file) => fs.existsSync(file));
  return found ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
}

/**
 * A private Xvfb of width x height device pixels; resolves to { display, close }.
 * Xvfb picks a free display itself and names it on fd 3 once it takes clients.
 */
export async function startXvfb(width, height) {
  for (const tool of ["Xvfb", "xwd"]) {
    if (!process.env.PATH.split(":").some((dir) => fs.existsSync(path.join(dir, tool)))) {
      throw new Error(`${tool} is missing: scripts/install-deps.sh installs it`);
    }
  }
  const child = spawn("Xvfb", ["-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", `${width}x${height}x24`],
    { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  let said = "";
  child.stderr.on("data", (chunk) => { said += chunk; });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const display = await new Promise((resolve, reject) => {
    let text = "";
    child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    child.once("exit", () => reject(new Error(`Xvfb ended: ${said.trim()}`)));
  });
  return {
    display,
    width,
    height,
    async close() {
      if (child.exitCode === null) {
        child.kill();
        await exited;
      }
    },
  };
}

/**
 * The X server's whole screen as { width, height, data } with data RGBA rows top
 * first, read with xwd: what the display shows, after every compositing step of the
 * browser.
 */
export async function framebuffer(display) {
  const { stdout } = await run("xwd", ["-root", "-silent", "-display", display], { encoding: "buffer", maxBuffer: 1 << 28 });
  return readXwd(stdout);
}

// XWD: a header of big-endian 32-bit fields, the window name, the colour map, then
// the pixels in the server's byte order. Only the TrueColor forms of 24 and 32 bits a
// pixel that Xvfb writes at depth 24.
function readXwd(bytes) {
  const field = (k) => bytes.readUInt32BE(k * 4);
  const headerSize = field(0);
  const [width, height, byteOrder, bitsPerPixel, bytesPerLine] = [field(4), field(5), field(7), field(11), field(12)];
  const masks = [field(14), field(15), field(16)];
  const colours = field(19);
  if (bitsPerPixel !== 32 && bitsPerPixel !== 24) throw new Error(`xwd: ${bitsPerPixel} bits per pixel; only 24 and 32 are read`);
  const size = bitsPerPixel / 8;
  const shifts = masks.map((mask) => Math.log2(mask & -mask));
  const start = headerSize + colours * 12;
  const data = Buffer.alloc(width * height * 4);
  if (size === 4 && byteOrder === 0 && masks.join() === [0xff0000, 0xff00, 0xff].join()) {
    // Xvfb's usual form, bytes blue, green, red, unused: copied without decoding.
    for (let y = 0; y < height; y++) {
      let at = start + y * bytesPerLine;
      let out = y * width * 4;
      for (let x = 0; x < width; x++, at += 4, out += 4) {
        data[out] = bytes[at + 2];
        data[out + 1] = bytes[at + 1];
        data[out + 2] = bytes[at];
        data[out + 3] = 255;
      }
    }
    return { width, height, data };
  }
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = start + y * bytesPerLine + x * size;
      const pixel = byteOrder === 0 ? bytes.readUIntLE(at, size) : bytes.readUIntBE(at, size);
      const out = (y * width + x) * 4;
      for (let c = 0; c < 3; c++) data[out + c] = (pixel & masks[c]) >>> shifts[c];
      data[out + 3] = 255;
    }
  }
  return { width, height, data };
}

// A page's size in CSS pixels; the X screen has room for the browser's window at the
// largest scale, with its own bars.
const VIEW = { width: 1200, height: 800 };
const screenSize = (scale) => ({ width: Math.ceil(scale * (VIEW.width + 100)), height: Math.ceil(scale * (VIEW.height + 200)) });

/**
 * Opens engine ("chromium", "firefox", "webkit") at a display scale on its own X
 * screen. Resolves to { engine, version, scale, display, page, newPage, close } where
 * page has goto, evaluate(fn, ...args) (a returned promise is awaited), waitFor(fn,
 * ...args), press(key), screenshot() (a PNG of the viewport at device resolution),
 * front() (brings it before the others: a page behind paints no frames), close(), and
 * in Chromium and Firefox beforeScripts(fn), fn run in each document before its scripts;
 * newPage() opens another such page, in a tab (Chromium, Firefox) or a window (WebKit).
 */
export async function openBrowser(engine, scale) {
  const x = await startXvfb(screenSize(scale).width, screenSize(scale).height);
  try {
    const opened = await { chromium: openChromium, firefox: openFirefox, webkit: openWebKit }[engine](scale, x.display);
    return {
      engine, scale, display: x.display, ...opened,
      async close() {
        await opened.close().catch(() => {});
        await x.close();
      },
    };
  } catch (error) {
    await x.close();
    throw error;
  }
}

// puppeteer's page under the common interface.
function puppeteerPage(page) {
  return {
    // A script run in every document before the page's own (WebKit's driver has none).
    beforeScripts: (fn) => page.evaluateOnNewDocument(fn),
    front: () => page.bringToFront(),
    close: () => page.close(),
    goto: (url) => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    waitFor: (fn, ...args) => page.waitForFunction(fn, { polling: "raf", timeout: 20000 }, ...args),
    press: (key) => page.keyboard.press(key),
    screenshot: async () => Buffer.from(await page.screenshot({ type: "png", optimizeForSpeed: false })),
    raw: page,
  };
}

async function openChromium(scale, display) {
  needProgram(chromium, "Chromium");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: false,
    defaultViewport: null,
    userDataDir: profile,
    env: { ...process.env, DISPLAY: display, WAYLAND_DISPLAY: "" },
    args: [
      "--ozone-platform=x11", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--force-color-profile=srgb", "--window-position=0,0", `--window-size=${VIEW.width},${VIEW.height + 100}`,
      `--force-device-scale-factor=${scale}`,
    ],
  });
  const [page] = await browser.pages();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  const version = await browser.version();
  return {
    version,
    newPage: async () => puppeteerPage(await browser.newPage()),
    page: {
      ...puppeteerPage(page),
      // CDP's screenshot is of the viewport at device resolution, as painted.
      screenshot: async () => {
        const cdp = await page.createCDPSession();
        const { data } = await cdp.send("Page.captureScreenshot", { format: "png" });
        await cdp.detach();
        return Buffer.from(data, "base64");
      },
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function openFirefox(scale, display) {
  needProgram(firefox, "Firefox ESR");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ponzo-firefox-"));
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: firefox,
    headless: false,
    defaultViewport: null,
    userDataDir: profile,
    env: { ...process.env, DISPLAY: display, WAYLAND_DISPLAY: "", MOZ_ENABLE_WAYLAND: "0" },
    args: [`--width=${VIEW.width}`, `--height=${VIEW.height + 100}`],
    extraPrefsFirefox: {
      "layout.css.devPixelsPerPx": String(scale),
      // No first-run pages, no updates or reports: nothing but the page under test.
      "browser.shell.checkDefaultBrowser": false,
      "datareporting.policy.dataSubmissionEnabled": false,
      "app.update.enabled": false,
    },
  });
  const [page] = await browser.pages();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  const version = await browser.version();
  return {
    version,
    newPage: async () => puppeteerPage(await browser.newPage()),
    page: puppeteerPage(page),
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function openWebKit(scale, display) {
  if (!Number.isInteger(scale)) throw new Error(`GDK_SCALE takes whole numbers only, not ${scale}`);
  needProgram(webkitDriver, "WebKit's WebDriver (webkit2gtk-driver)");
  needProgram(miniBrowser, "WebKitGTK's MiniBrowser (libwebkit2gtk)");
  const env = { ...process.env, DISPLAY: display, WAYLAND_DISPLAY: "", GDK_BACKEND: "x11", GDK_SCALE: String(scale) };
  const driver = await startDriver(webkitDriver, env);
  let session;
  try {
    session = await WebDriverSession.create(driver.url, {
      "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
    });
    // In logical pixels: GTK doubles them at GDK_SCALE=2.
    await session.setWindowRect({ x: 0, y: 0, width: VIEW.width, height: VIEW.height + 60 });
  } catch (error) {
    await driver.close();
    throw error;
  }
  // Each page is a window of the one session: every command first goes to its own.
  let current = await session.windowHandle();
  const windowPage = (handle) => {
    const to = async () => {
      if (current !== handle) await session.switchTo(handle);
      current = handle;
    };
    const page = {
      front: to,
      async close() {
        await to();
        await session.closeWindow();
        current = null;
      },
      goto: async (url) => { await to(); return session.goto(url); },
      evaluate: async (fn, ...args) => { await to(); return session.evaluate(fn, ...args); },
      async waitFor(fn, ...args) {
        const until = Date.now() + 20000;
        for (;;) {
          const value = await page.evaluate(fn, ...args);
          if (value) return value;
          if (Date.now() > until) throw new Error(`waited 20 s for ${fn}`);
          await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
        }
      },
      press: async (key) => { await to(); return session.press(key); },
      screenshot: async () => { await to(); return session.screenshot(); },
    };
    return page;
  };
  return {
    version: `${session.capabilities.browserName} ${session.capabilities.browserVersion}`,
    page: windowPage(current),
    // WebKit's driver opens a window (its MiniBrowser has no tabs for the driver to ask
    // for), and only from a window still open.
    async newPage() {
      if (current === null) {
        [current] = await session.send("GET", "/window/handles");
        await session.switchTo(current);
      }
      return windowPage(await session.newWindow("window"));
    },
    async close() {
      await session.close().catch(() => {});
      await driver.close();
    },
  };
}

/** Two painted frames: what was laid out is on the screen. */
export function twoFrames() {
  return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));
}

/** Starts trials on the suite's trial page; their data are kept for finished(). */
export function startTrials(page, trials) {
  return page.evaluate((t) => {
    window.ponzoData = null;
    window.runTrials(t).then((data) => { window.ponzoData = data; });
    return true;
  }, trials);
}

/** Waits until the trial shows its stimuli and two frames have painted them. */
export async function waitShown(page) {
  await page.waitFor(() => document.querySelector(".ponzo-row:not(.ponzo-hidden) canvas") !== null);
  await page.evaluate(twoFrames);
}

/** jsPsych's data once the trials started by startTrials have ended. */
export async function finished(page) {
  await page.waitFor(() => window.ponzoData !== null);
  return page.evaluate(() => window.ponzoData);
}

/** Where the two canvases are, in device pixels of the viewport, and the ratio. */
export function canvasesOnPage(page) {
  return page.evaluate(() => {
    const dpr = window.devicePixelRatio;
    const box = (selector) => {
      const canvas = document.querySelector(selector);
      const r = canvas.getBoundingClientRect();
      return { x: r.left * dpr, y: r.top * dpr, width: canvas.width, height: canvas.height };
    };
    return { dpr, test: box(".ponzo-test"), comparison: box(".ponzo-comparison") };
  });
}

/**
 * Where the viewport lies on the X screen: the offset at which the screenshot's
 * pixels inside region (device pixels of the viewport, where the stimuli are) are the
 * framebuffer's, compared on a sparse grid of points and then along the region's
 * middle row. Only the stimuli are compared: text may be smoothed differently for a
 * screenshot. The offset found before (hint) is tried first: a window keeps its place
 * unless a bar of the browser's own came or went. Null when the screen shows them
 * nowhere.
 */
export function viewportOnScreen(shot, screen, region, hint = null) {
  const samples = [];
  for (let y = region.y + 1; y < region.y + region.height; y += 13) {
    for (let x = region.x + 2; x < region.x + region.width; x += 11) samples.push([x, y]);
  }
  const middle = Math.floor(region.y + region.height / 2);
  for (let x = region.x; x < region.x + region.width; x++) samples.push([x, middle]);
  const same = (ox, oy, x, y) => {
    const s = (y * shot.width + x) * 4;
    const f = ((y + oy) * screen.width + x + ox) * 4;
    return shot.data[s] === screen.data[f] && shot.data[s + 1] === screen.data[f + 1] && shot.data[s + 2] === screen.data[f + 2];
  };
  const fits = (ox, oy) => ox + region.x >= 0 && oy + region.y >= 0 &&
    ox + region.x + region.width <= screen.width && oy + region.y + region.height <= screen.height;
  if (hint && fits(hint.x, hint.y) && samples.every(([x, y]) => same(hint.x, hint.y, x, y))) return hint;
  for (let oy = -region.y; oy + region.y + region.height <= screen.height; oy++) {
    for (let ox = -region.x; ox + region.x + region.width <= screen.width; ox++) {
      if (samples.every(([x, y]) => same(ox, oy, x, y))) return { x: ox, y: oy };
    }
  }
  return null;
}

/** The BMP pixel rows (bottom row first, blue-green-red) of a region of an RGBA image. */
export function bmpRegion(image, x0, y0, width, height) {
  const rowBytes = width * 3;
  const out = Buffer.alloc(rowBytes * height);
  for (let y = 0; y < height; y++) {
    const target = (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; x++) {
      const source = ((y0 + y) * image.width + (x0 + x)) * 4;
      out[target + x * 3] = image.data[source + 2];
      out[target + x * 3 + 1] = image.data[source + 1];
      out[target + x * 3 + 2] = image.data[source];
    }
  }
  return out;
}

export function readPng(bytes) {
  return PNG.sync.read(bytes);
}
