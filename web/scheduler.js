// The page's scheduler: long work runs in slices of a few milliseconds,
// yielding to the browser between them, so that the page keeps drawing
// and answering. The state, the zip and the folder writer all take it.

// What one step of work may take before the page lets the browser draw and
// answer, in milliseconds.
const SLICE_MS = 12;

// A message to itself is a task of its own, as a timer is, but is never
// held back to 4 ms as a timer set from a timer is.
const taskChannel = new MessageChannel();
const waitingForTask = [];
taskChannel.port1.onmessage = () => waitingForTask.shift()();

// Firefox runs a message to itself before a frame that is due, so work
// that yields only to messages can hold the page's frames back for a
// tenth of a second: once no frame was drawn for this long, in
// milliseconds, the work waits for the next one.
const FRAME_DUE_MS = 30;
let lastFrameAt = -Infinity;
let frameAsked = false;
const waitingForFrame = [];

function watchFrames() {
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(() => {
    frameAsked = false;
    lastFrameAt = performance.now();
    goOnAfterFrame();
  });
}

// Goes on after the frame is drawn, not inside it; or after a while
// without one, as a tab put out of view draws none.
function goOnAfterFrame() {
  for (const resolve of waitingForFrame.splice(0)) {
    waitingForTask.push(resolve);
    taskChannel.port2.postMessage(null);
  }
}

/** Lets the browser draw and answer before the work goes on. */
export function nextTask() {
  watchFrames();
  return new Promise((resolve) => {
    if (document.visibilityState === "visible" && performance.now() - lastFrameAt > FRAME_DUE_MS) {
      waitingForFrame.push(resolve);
      setTimeout(goOnAfterFrame, 100);
    } else {
      waitingForTask.push(resolve);
      taskChannel.port2.postMessage(null);
    }
  });
}

/** Calls step(item) for each item, yielding to the browser every few milliseconds; false when overtaken. */
export async function inSlices(items, step, stillWanted = () => true) {
  let sliceStart = performance.now();
  for (let i = 0; i < items.length; i++) {
    step(items[i], i);
    if (performance.now() - sliceStart > SLICE_MS) {
      await nextTask();
      if (!stillWanted()) return false;
      sliceStart = performance.now();
    }
  }
  return true;
}
