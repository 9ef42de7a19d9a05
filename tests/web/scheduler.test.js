// The scheduler's promises, in node with the browser's parts held by the
// test: its clock (performance.now), its messages to itself (a
// MessageChannel whose messages wait until the test lets them through), its
// frames (requestAnimationFrame, drawn when the test says) and the tab's
// visibility. Nothing here waits on the machine's speed.
import { test } from "node:test";
import assert from "node:assert/strict";

let now = 0;
const tasks = []; // messages posted, each waiting for the test to deliver it
const frames = []; // frames asked for, each waiting for the test to draw it
const timers = []; // timers set by the scheduler, by how long
globalThis.document = { visibilityState: "hidden" };
Object.defineProperty(globalThis, "performance", { value: { now: () => now }, configurable: true, writable: true });
globalThis.MessageChannel = class {
  constructor() {
    this.port1 = { onmessage: null };
    this.port2 = { postMessage: () => tasks.push(() => this.port1.onmessage()) };
  }
};
globalThis.requestAnimationFrame = (draw) => frames.push(draw);
const { inSlices, nextTask: realNextTask } = await import("../../web/scheduler.js");

/** nextTask, with the timer that it sets held by the test. */
function nextTask() {
  const realSetTimeout = globalThis.setTimeout;
  globalThis.setTimeout = (run, ms) => timers.push({ run, ms });
  try {
    return realNextTask();
  } finally {
    globalThis.setTimeout = realSetTimeout;
  }
}

/** Lets node run what is due (promise callbacks, without any of the scheduler's tasks). */
const settle = () => new Promise((resolve) => setImmediate(resolve));

/** Delivers the messages posted so far, one by one, letting what each starts run. */
async function deliverTasks() {
  while (tasks.length > 0) {
    tasks.shift()();
    await settle();
  }
}

test("seen before any frame is drawn, the work waits for the first: one frame asked for, however many wait", async () => {
  document.visibilityState = "visible";
  const went = [];
  nextTask().then(() => went.push(1));
  nextTask().then(() => went.push(2));
  await settle();
  assert.equal(frames.length, 1, "one frame asked for");
  assert.equal(tasks.length, 0, "no message before the frame");
  assert.deepEqual(timers.map(({ ms }) => ms), [100, 100], "nor before 100 ms without one");
  timers.length = 0;
  frames.shift()();
  await settle();
  assert.deepEqual(went, [], "not inside the frame");
  await deliverTasks();
  assert.deepEqual(went, [1, 2], "each in a task of its own, in order");
  document.visibilityState = "hidden";
});

test("inSlices steps every item in order and yields once a slice has taken more than 12 ms", async () => {
  document.visibilityState = "hidden";
  const stepped = [];
  const asked = [];
  // Each step takes 4 ms by the held clock: 12 ms after the third is not
  // yet more than a slice, 16 after the fourth is.
  const run = inSlices(
    ["a", "b", "c", "d", "e", "f", "g", "h", "i"],
    (item, i) => {
      stepped.push([item, i]);
      now += 4;
    },
    () => {
      asked.push(stepped.length);
      return true;
    },
  );
  await settle();
  assert.deepEqual(stepped, [["a", 0], ["b", 1], ["c", 2], ["d", 3]], "the first slice, then a yield");
  assert.equal(tasks.length, 1, "yielded by a message to itself");
  await deliverTasks();
  assert.equal(await run, true);
  assert.deepEqual(stepped.map(([item]) => item), ["a", "b", "c", "d", "e", "f", "g", "h", "i"]);
  assert.deepEqual(asked, [4, 8], "asked whether still wanted after each yield");
  // Asked nothing, the work is wanted to its end.
  const unasked = [];
  const whole = inSlices([1, 2, 3], (item) => {
    unasked.push(item);
    now += 13;
  });
  await deliverTasks();
  assert.equal(await whole, true);
  assert.deepEqual(unasked, [1, 2, 3]);
});

test("inSlices ends, false, at the first yield after the work is no longer wanted", async () => {
  document.visibilityState = "hidden";
  const stepped = [];
  let wanted = true;
  const run = inSlices(
    [1, 2, 3, 4, 5, 6],
    (item) => {
      stepped.push(item);
      now += 13;
    },
    () => wanted,
  );
  await settle();
  assert.deepEqual(stepped, [1]);
  wanted = false;
  await deliverTasks();
  assert.equal(await run, false);
  assert.deepEqual(stepped, [1], "no step after it was overtaken");
  // Work that never takes a slice's time does not yield at all.
  const quick = await inSlices([1, 2, 3], () => {}, () => assert.fail("not asked without a yield"));
  assert.equal(quick, true);
  assert.equal(tasks.length, 0);
});

/** Has a frame drawn now, by the held clock, and lets what waited on it go on. */
async function frameDrawn() {
  const seen = document.visibilityState;
  document.visibilityState = "hidden";
  nextTask();
  document.visibilityState = seen;
  frames.splice(0).forEach((draw) => draw());
  await deliverTasks();
  timers.length = 0;
}

test("nextTask waits for a frame once none was drawn for more than 30 ms while the tab is seen, else for a message", async () => {
  const cases = [
    // [the tab, ms since the last frame, whether it waits for a frame]
    ["visible", 30, false],
    ["visible", 31, true],
    ["visible", 1000, true],
    ["hidden", 31, false],
    ["hidden", 100000, false],
  ];
  for (const [visibility, since, waits] of cases) {
    const label = `${visibility}, ${since} ms`;
    await frameDrawn();
    now += since;
    document.visibilityState = visibility;
    let went = false;
    nextTask().then(() => (went = true));
    await settle();
    assert.equal(frames.length, 1, `${label}: the next frame watched for`);
    assert.equal(tasks.length, waits ? 0 : 1, label);
    if (waits) {
      assert.deepEqual(timers.map(({ ms }) => ms), [100], label);
      frames.shift()();
      await settle();
      assert.equal(went, false, `${label}: not inside the frame`);
    }
    await deliverTasks();
    assert.equal(went, true, label);
  }
  // Seen, but no frame comes (the browser draws none): it goes on after 100 ms.
  await frameDrawn();
  now += 1000;
  document.visibilityState = "visible";
  let went = false;
  nextTask().then(() => (went = true));
  await settle();
  assert.equal(tasks.length, 0);
  assert.deepEqual(timers.map(({ ms }) => ms), [100]);
  timers.shift().run();
  await deliverTasks();
  assert.equal(went, true);
  document.visibilityState = "hidden";
  await frameDrawn();
});
