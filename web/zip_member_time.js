// The time that each member of Download all's zip carries, apart from the
// zip's writing so that node's tests reach it.

// The earliest time that the format can hold (it keeps local time).
const EARLIEST_ZIP_TIME = new Date(1980, 0, 1).getTime();

/**
 * A member's time: its file's own where the page knows it, else when the
 * page read it; the same each time for the same take.
 * @param {{ modified: number | null | undefined, readAt: number }} entry times in ms since 1970
 */
export function memberTime(entry) {
  return new Date(Math.max(entry.modified ?? entry.readAt, EARLIEST_ZIP_TIME));
}
