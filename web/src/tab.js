// One session, one tab. Two tabs running the same session would both run its trials
// and both save them, so a tab first claims the session and holds the claim for its
// life; another tab of the same session waits until the claim is free.
//
// The Web Locks API where the browser has it: the browser itself frees a lock when its
// tab closes, navigates away or crashes. Elsewhere (an older browser, or a page not
// served from a secure context, where navigator.locks is missing) a lease in
// localStorage stands in for it: the holder renews it every third of its term and
// removes it when the page goes; a tab that crashed frees it when the term runs out.
// A waiting tab tries again on every change of the lease (the storage event) and on a
// timer. A holder whose renewal finds another tab's lease (its timers were held up
// while another tab found the term run out) has lost the claim and is told.

/** How long a fallback lease lasts without renewal: a crashed tab's session waits this long. */
export const LEASE_MS = 6000;

// A random identity, also where crypto.randomUUID is missing (outside a secure context).
export function randomId() {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

const hasWebLocks = () => typeof navigator !== "undefined" && navigator.locks && typeof navigator.locks.request === "function";

// The claim through Web Locks. Resolves to a claim once held; onWait() is called once
// if another tab holds it first.
async function claimWithLocks(name, onWait) {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const got = await new Promise((resolve, reject) => {
    navigator.locks.request(name, { ifAvailable: true }, (lock) => {
      if (!lock) {
        resolve(false);
        return undefined;
      }
      resolve(true);
      return held;  // kept until released, or the tab goes
    }).catch(reject);
  });
  if (!got) {
    onWait();
    await new Promise((resolve, reject) => {
      navigator.locks.request(name, () => {
        resolve();
        return held;
      }).catch(reject);
    });
  }
  return {
    kind: "web-locks",
    holds: () => true,  // nobody else can take a held lock
    release: () => release(),
  };
}

// The claim through a lease in localStorage.
function claimWithLease(name, storage, onWait, onLost, leaseMs) {
  const key = `${name}/tab`;
  const me = randomId();
  const read = () => {
    try {
      return JSON.parse(storage.getItem(key));
    } catch {
      return null;
    }
  };
  const write = () => storage.setItem(key, JSON.stringify({ tab: me, until: Date.now() + leaseMs }));
  const isFree = (lease) => !lease || lease.tab === me || !(lease.until > Date.now());

  return new Promise((resolve) => {
    let waiting = false;
    let timer = null;
    let renewal = null;
    let released = false;

    const release = () => {
      if (released) return;
      released = true;
      clearInterval(renewal);
      window.removeEventListener("pagehide", onHide);
      if (read()?.tab === me) storage.removeItem(key);
    };
    // A page kept for the back button may come back: its lease then runs out, and its
    // next renewal tells it whether another tab took over meanwhile.
    const onHide = (event) => { if (!event.persisted) release(); };
    const renew = () => {
      if (released) return;
      if (read()?.tab !== me) {
        release();
        onLost();
        return;
      }
      try {
        write();
      } catch {
        // Storage refused the renewal: the lease runs out, as for a crashed tab.
      }
    };
    const held = () => {
      window.removeEventListener("storage", onChange);
      clearInterval(timer);
      renewal = setInterval(renew, leaseMs / 3);
      window.addEventListener("pagehide", onHide);
      resolve({ kind: "lease", holds: () => !released && read()?.tab === me, release });
    };
    // Two tabs may find the lease free at once: each writes its own, and after a
    // moment the one whose lease is there holds it.
    let confirming = false;
    const attempt = () => {
      if (confirming) return;
      if (!isFree(read())) {
        if (!waiting) {
          waiting = true;
          onWait();
        }
        return;
      }
      try {
        write();
      } catch {
        // A storage that takes nothing cannot hold a lease, nor the session's rows:
        // nothing for a second tab to spoil.
        window.removeEventListener("storage", onChange);
        clearInterval(timer);
        resolve({ kind: "none", holds: () => true, release: () => {} });
        return;
      }
      confirming = true;
      setTimeout(() => {
        confirming = false;
        if (read()?.tab === me) held();
        else attempt();
      }, 50);
    };
    const onChange = (event) => { if (event.key === key || event.key === null) attempt(); };
    window.addEventListener("storage", onChange);
    timer = setInterval(attempt, leaseMs / 3);
    attempt();
  });
}

/**
 * Claims the session `name` for this tab. Resolves once this tab holds it, to
 * { kind, holds(), release() }; calls onWait() once if another tab holds it first, and
 * onLost() if a fallback lease is taken over by another tab. storage is the fallback's
 * (localStorage); without Web Locks and storage there is nothing to guard.
 */
export async function claimSession(name, { storage, onWait = () => {}, onLost = () => {}, leaseMs = LEASE_MS } = {}) {
  if (hasWebLocks()) {
    try {
      return await claimWithLocks(name, onWait);
    } catch (error) {
      // A browser that has the API but refuses it here (storage disabled for the site).
      console.warn(`ponzo: no Web Locks here (${error}); a lease in the browser's storage stands in`);
    }
  }
  if (!storage) return { kind: "none", holds: () => true, release: () => {} };
  return claimWithLease(name, storage, onWait, onLost, leaseMs);
}
