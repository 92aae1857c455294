// Page-side marks for ponzo online's benchmark (web/bench/bench.mjs injects this file
// before any of the page's own scripts). It only watches: the first frame that shows
// the stimuli, and for each key press the comparison's repaint and the frame after it.
// What the page does is unchanged; putImageData is wrapped only to note when it ran.
(() => {
  const probe = { firstStimulus: null, keys: [], frameIntervals: [] };
  window.ponzoProbe = probe;

  // Runs after the current task, which for a frame's rendering is after its paint.
  const afterTask = (callback) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => callback(performance.now());
    channel.port2.postMessage(null);
  };

  // The frame intervals, to show what one frame is here.
  let lastFrame = null;
  const everyFrame = (now) => {
    if (lastFrame !== null && probe.frameIntervals.length < 1000) probe.frameIntervals.push(now - lastFrame);
    lastFrame = now;
    requestAnimationFrame(everyFrame);
  };
  requestAnimationFrame(everyFrame);

  /**
   * Calls done({ frame, painted }) for a change made now: the start of the next
   * animation frame, and the end of that frame's main-thread work (style, layout,
   * paint). A change made during a frame's own rendering (a ResizeObserver's
   * callback) already shows in that frame, so there the figure is up to a frame late.
   */
  const whenShown = (done) => {
    requestAnimationFrame(() => {
      const frame = performance.now();
      afterTask((painted) => done({ frame, painted }));
    });
  };

  // Page load to the first frame with the stimuli: the plugin's layout un-hides the row.
  new MutationObserver((changes, observer) => {
    const row = document.querySelector(".ponzo-row");
    if (row && !row.classList.contains("ponzo-hidden")) {
      observer.disconnect();
      const shown = performance.now();
      performance.mark("ponzo-stimulus-shown");
      whenShown((t) => { probe.firstStimulus = { shown, ...t }; });
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });

  // Key press to the repainted frame. The listener on the window in the capture phase
  // runs before the plugin's (on the document); the comparison's putImageData after it
  // is the repaint the key caused.
  let pending = null;
  const waiting = [];
  addEventListener("keydown", (event) => {
    pending = { key: event.key, event: event.timeStamp, handled: performance.now() };
  }, true);
  const putImageData = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = putImageData.apply(this, args);
    if (pending && this.canvas.classList.contains("ponzo-comparison")) {
      const press = pending;
      pending = null;
      press.repainted = performance.now();
      performance.mark("ponzo-repainted");
      whenShown((t) => {
        Object.assign(press, t);
        probe.keys.push(press);
        while (waiting.length && waiting[0].count <= probe.keys.length) waiting.shift().resolve();
      });
    }
    return result;
  };

  /** Resolves once count key presses have been shown repainted. */
  probe.keysShown = (count) => new Promise((resolve) => {
    if (probe.keys.length >= count) resolve();
    else waiting.push({ count, resolve });
  });
})();
