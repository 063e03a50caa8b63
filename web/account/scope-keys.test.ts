import { describe, expect, it } from "vitest";
import { mergeCopies, SCOPED_KEYS } from "./scope-keys";

const entry = (key: string) => SCOPED_KEYS.find((e) => e.key === key)!;

describe("two copies of a scoped value", () => {
  it.each([
    [
      "orvane.documents.v1",
      '[{"id":"a","updatedAt":"2026-02"},{"id":"b","updatedAt":"2026-01"}]',
      '[{"id":"a","updatedAt":"2026-01"},{"id":"b","updatedAt":"2026-01","v":2},{"id":"c","updatedAt":"2026-01"}]',
      '[{"id":"a","updatedAt":"2026-02"},{"id":"b","updatedAt":"2026-01","v":2},{"id":"c","updatedAt":"2026-01"}]',
    ],
    [
      "orvane.document-activity-links.v1",
      '{"r1":1,"r2":1}',
      '{"r2":2,"r3":2}',
      '{"r1":1,"r2":2,"r3":2}',
    ],
    ["orvane.document-activity-links.pending.v1", '["a","b"]', '["b","c"]', '["a","b","c"]'],
    ["orvane.document-activity-links.migrated.v1", "2026-01", "2026-02", "2026-02"],
    ["orvane:ambient-widget-deliver-pending", '{"o":1}', '{"o":2}', '{"o":2}'],
    [
      "orvane.local-library.v1",
      '{"stash":{"templates":[{"id":"t","v":1}],"shortcuts":[]},"other":1}',
      '{"stash":{"templates":[{"id":"t","v":2},{"id":"u"}],"shortcuts":[{"id":"s"}]}}',
      '{"stash":{"templates":[{"id":"t","v":1},{"id":"u"}],"shortcuts":[{"id":"s"}]},"other":1}',
    ],
    // A copy that does not parse leaves the second one.
    ["orvane.document-activity-links.v1", "{pas du json", '{"r":1}', '{"r":1}'],
    ["orvane.document-activity-links.pending.v1", '["a"]', "nope", "nope"],
    ["orvane.documents.v1", '{"id":"a"}', "[]", "[]"],
  ])("%s: %s with %s gives %s", (key, first, second, merged) => {
    expect(mergeCopies(entry(key), first, second)).toBe(merged);
  });

  it("a missing first copy gives the second", () => {
    expect(mergeCopies(entry("orvane.document-activity-links.v1"), null, '{"r":1}')).toBe(
      '{"r":1}',
    );
  });
});
