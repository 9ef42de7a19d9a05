// The time of each member of Download all's zip: the file's own, so that
// the unpacked outputs keep their instruments' dates, and when the page
// read it only where the browser did not say the file's own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { memberTime } from "../../web/zip_member_time.js";

test("a zip member carries its file's own time, else when the page read it, and none before 1980", () => {
  const modified = new Date(2021, 4, 6, 7, 8, 10).getTime();
  const readAt = new Date(2026, 11, 31, 4, 0, 0).getTime();
  const earliest = new Date(1980, 0, 1).getTime();
  const cases = [
    ["the file's own time", { modified, readAt }, modified],
    ["no time of its own (a picked file in Chromium)", { modified: null, readAt }, readAt],
    ["no time of its own, the field left out", { readAt }, readAt],
    // 1970 is a time of its own, however early: not when the page read it.
    ["the first instant of 1970", { modified: 0, readAt }, earliest],
    ["before what the format holds", { modified: new Date(1979, 11, 31).getTime(), readAt }, earliest],
    ["the first that the format holds", { modified: earliest, readAt }, earliest],
  ];
  for (const [what, entry, expected] of cases) {
    const time = memberTime(entry);
    assert.ok(time instanceof Date, what);
    assert.equal(time.getTime(), expected, what);
  }
});
