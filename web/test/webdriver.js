// A small client of the W3C WebDriver protocol, enough to drive WebKitGTK through
// WebKit's own driver (WebKitWebDriver): a session, a page, scripts, keys, screenshots.
// Each command is one HTTP request with a JSON body; an error answer becomes an Error
// carrying the driver's message.
import { spawn } from "node:child_process";
import net from "node:net";

// The driver's codes for the keys the trial uses (the WebDriver key table).
const keyCodes = { Enter: "\uE007", Tab: "\uE004", ArrowUp: "\uE013", ArrowDown: "\uE015" };

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Starts a WebDriver server program; resolves to { url, close } once it answers. */
export async function startDriver(program, env) {
  const port = await freePort();
  const child = spawn(program, [`--port=${port}`, "--host=127.0.0.1"], { env, stdio: ["ignore", "ignore", "pipe"] });
  let said = "";
  child.stderr.on("data", (chunk) => { said += chunk; });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const url = `http://127.0.0.1:${port}`;
  for (let attempt = 0; ; attempt++) {
    if (child.exitCode !== null) throw new Error(`${program} ended at once: ${said.trim()}`);
    try {
      const answer = await fetch(`${url}/status`);
      if (answer.ok) break;
    } catch {
      // Not listening yet.
    }
    if (attempt > 200) throw new Error(`${program} did not answer within 10 s: ${said.trim()}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    url,
    async close() {
      if (child.exitCode === null) {
        child.kill();
        await exited;
      }
    },
  };
}

export class WebDriverSession {
  static async create(driverUrl, capabilities) {
    const value = await command("POST", `${driverUrl}/session`, { capabilities: { alwaysMatch: capabilities } });
    return new WebDriverSession(`${driverUrl}/session/${value.sessionId}`, value.capabilities);
  }

  constructor(base, capabilities) {
    this.base = base;
    this.capabilities = capabilities;
  }

  send(method, path, body) {
    return command(method, `${this.base}${path}`, body);
  }

  /** The handle of the window or tab that commands now go to. */
  windowHandle() {
    return this.send("GET", "/window");
  }

  /** Opens a new window ("window") or tab ("tab"), as the driver allows; gives its handle. */
  async newWindow(type = "window") {
    const { handle } = await this.send("POST", "/window/new", { type });
    return handle;
  }

  /** Sends the commands that follow to the window or tab of this handle. */
  switchTo(handle) {
    return this.send("POST", "/window", { handle });
  }

  /** Closes the window or tab that commands go to. */
  closeWindow() {
    return this.send("DELETE", "/window");
  }

  goto(url) {
    return this.send("POST", "/url", { url });
  }

  setWindowRect(rect) {
    return this.send("POST", "/window/rect", rect);
  }

  /**
   * Runs fn(...args) in the page and gives its result; a promise that fn returns is
   * awaited there (the driver's asynchronous script, ended through its callback).
   */
  evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
    return this.send("POST", "/execute/async", { script, args }).then((answer) => {
      if (answer.error) throw new Error(`in the page: ${answer.error}`);
      return answer.value;
    });
  }

  /** Presses and releases a key as the keyboard would ("Enter", "ArrowUp", a letter). */
  press(key) {
    const code = keyCodes[key] ?? key;
    return this.send("POST", "/actions", {
      actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: code }, { type: "keyUp", value: code }] }],
    });
  }

  /** The viewport as a PNG at device resolution. */
  async screenshot() {
    return Buffer.from(await this.send("GET", "/screenshot"), "base64");
  }

  close() {
    return this.send("DELETE", "");
  }
}

async function command(method, url, body) {
  const answer = await fetch(url, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    throw new Error(`WebDriver ${method} ${url}: HTTP ${answer.status}, no JSON: ${text.slice(0, 200)}`);
  }
  if (!answer.ok || json.value?.error) {
    throw new Error(`WebDriver ${method} ${url}: ${json.value?.error ?? answer.status}: ${json.value?.message ?? text}`);
  }
  return json.value;
}
