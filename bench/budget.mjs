// What the wall-time benchmarks share, and what they promise:
//   median()          the middle of the values in numeric order (the upper
//                     middle of an even count)
//   medianOfThree()   a figure measured three times is judged by the median
//                     of the three by its share of its budget, never by the
//                     best or the first
//   judgeRuns()       a measure whose figures are all within budget is taken
//                     as it is; one with a figure over is measured twice
//                     more, and each figure judged by medianOfThree()
//   reportBudget()    each figure beside its budget, then one closing line;
//                     the exit status is 1 when a figure is over its budget,
//                     is not a number, or when there is no figure at all
// Their tests: bench/budget.test.mjs.

/** @param {number[]} values */
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/**
 * One figure of three runs of a measure, judged by the median of the three
 * by its share of its budget; its text names the three shares.
 * @template {{ value: number, max: number, shown: string }} F
 * @param {F[]} three the same figure of each run
 * @returns {F}
 */
export function medianOfThree(three) {
  const share = (figure) => figure.value / figure.max;
  const middle = [...three].sort((a, b) => share(a) - share(b))[1];
  const shares = three.map((figure) => `${Math.round(100 * share(figure))}%`).join(", ");
  return { ...middle, shown: `${middle.shown}; median of 3 runs (${shares} of the budget)` };
}

/**
 * The figures of measure(), judged: one run when every figure is within its
 * budget (or is the median of three already: ofThree), else three, each
 * figure judged by the median of its three. One slow moment of the machine
 * fails nothing; a figure over budget in two runs of three fails.
 * @template {{ value: number, max: number, shown: string, ofThree?: boolean }} F
 * @param {() => Promise<F[]>} measure
 * @returns {Promise<F[]>}
 */
export async function judgeRuns(measure) {
  const first = await measure();
  if (first.every(({ value, max, ofThree }) => ofThree || value <= max)) return first;
  const runs = [first, await measure(), await measure()];
  return first.map((_, k) => medianOfThree(runs.map((run) => run[k])));
}

/**
 * Prints each figure beside its budget, then whether all are within it;
 * sets the exit status to 1 when one is over, or when none was measured.
 * @param {string} name what was measured
 * @param {{ label: string, value: number, max: number, shown: string }[]} figures
 */
export function reportBudget(name, figures) {
  const over = [];
  for (const { label, value, max, shown } of figures) {
    console.log(`${label.padEnd(24)}${shown}`);
    if (!(value <= max)) over.push(label.trim());
  }
  if (figures.length === 0) {
    console.log(`${name}: nothing measured`);
    process.exitCode = 1;
  } else if (over.length > 0) {
    console.log(`${name}: over budget: ${over.join(", ")}`);
    process.exitCode = 1;
  } else {
    console.log(`${name}: within budget`);
  }
}
