// The budgets' judging (bench/budget.mjs), case by case of its promises.
import { test } from "node:test";
import assert from "node:assert/strict";
import { judgeRuns, median, medianOfThree, reportBudget } from "./budget.mjs";

test("median() takes the middle in numeric order, not in the order of the values' text", () => {
  for (const [values, middle] of [
    [[9, 10, 100], 10],
    [[100, 9, 10], 10],
    [[2.5, 10.25, 3], 3],
    [[4, 1, 3, 2], 3],
    [[7], 7],
  ]) {
    assert.equal(median(values), middle, `median of ${values}`);
  }
});

const figure = (value, max = 1) => ({ label: "probe", value, max, shown: `${value}` });

test("a figure of three runs is the median of the three by its share of the budget, not the best", () => {
  for (const values of [[0.5, 1.2, 1.3], [1.3, 0.5, 1.2], [1.2, 1.3, 0.5]]) {
    assert.equal(medianOfThree(values.map((value) => figure(value))).value, 1.2, `runs ${values}`);
  }
  // By share: 150 of 100 is over, 90 of 10 further over, 1 of 10 within.
  assert.equal(medianOfThree([figure(150, 100), figure(90, 10), figure(1, 10)]).value, 150);
  assert.match(medianOfThree([figure(1.3), figure(0.5), figure(1.2)]).shown, /; median of 3 runs \(130%, 50%, 120% of the budget\)$/);
});

/** A measure that gives each of RUNS in turn, and counts its calls. */
function scripted(...runs) {
  const measure = async () => runs[measure.calls++].map((value) => figure(value));
  measure.calls = 0;
  return measure;
}

test("judgeRuns() takes one run within budget as it is", async () => {
  const measure = scripted([0.5, 1], [9, 9], [9, 9]);
  assert.deepEqual((await judgeRuns(measure)).map((f) => f.value), [0.5, 1]);
  assert.equal(measure.calls, 1);
});

test("judgeRuns() measures a figure over budget twice more and judges each figure by its median", async () => {
  const measure = scripted([1.5, 0.5], [0.5, 0.7], [1.2, 0.6]);
  assert.deepEqual((await judgeRuns(measure)).map((f) => f.value), [1.2, 0.6]);
  assert.equal(measure.calls, 3);
});

test("judgeRuns() calls for no more runs for a figure that is a median of three already", async () => {
  const runs = [[{ ...figure(2), ofThree: true }]];
  let calls = 0;
  const judged = await judgeRuns(async () => runs[calls++]);
  assert.equal(calls, 1);
  assert.equal(judged[0].value, 2);
});

/** reportBudget's closing line and the exit status that it sets. */
function reported(figures) {
  const lines = [];
  const log = console.log;
  const before = process.exitCode;
  console.log = (line) => lines.push(line);
  try {
    process.exitCode = undefined;
    reportBudget("probe", figures);
    return { closing: lines.at(-1), status: process.exitCode ?? 0, lines };
  } finally {
    console.log = log;
    process.exitCode = before;
  }
}

test("reportBudget() passes figures within budget and fails one over it, one not measured, or none", () => {
  for (const [figures, closing, status] of [
    [[figure(1, 2), figure(2, 2)], "probe: within budget", 0],
    [[figure(1, 2), { ...figure(2.01, 2), label: "zip " }], "probe: over budget: zip", 1],
    [[figure(Number.NaN, 2)], "probe: over budget: probe", 1],
    [[], "probe: nothing measured", 1],
  ]) {
    const report = reported(figures);
    assert.deepEqual([report.closing, report.status], [closing, status], JSON.stringify(figures));
  }
  assert.equal(reported([figure(1, 2)]).lines[0], "probe                   1");
});
