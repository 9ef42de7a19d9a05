// What the wall-time benchmarks share: the median, and the closing check of
// their figures against the budget.

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/**
 * Prints each figure beside its budget, then whether all are within it;
 * sets the exit status to 1 when one is over.
 * @param {string} name what was measured
 * @param {{ label: string, value: number, max: number, shown: string }[]} figures
 */
export function reportBudget(name, figures) {
  const over = [];
  for (const { label, value, max, shown } of figures) {
    console.log(`${label.padEnd(24)}${shown}`);
    if (value > max) over.push(label.trim());
  }
  if (over.length > 0) {
    console.log(`${name}: over budget: ${over.join(", ")}`);
    process.exitCode = 1;
  } else {
    console.log(`${name}: within budget`);
  }
}
