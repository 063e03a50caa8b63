import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  clearRecordCache,
  fetchRecordOnce,
  invalidateRecordCache,
  onRecordInvalidated,
} from "./record-cache";
import { toHistoryEntry } from "./records";

const entry = (id: string) => toHistoryEntry({ id, final_text: "t" }, "");

beforeEach(clearRecordCache);

describe("record cache", () => {
  it("serves two reads within 60 s from one request, and reads again after", async () => {
    let now = 1000;
    const fetch = vi.fn(async (id: string) => entry(id));
    const clock = () => now;
    const [a, b] = await Promise.all([
      fetchRecordOnce("r", fetch, clock),
      fetchRecordOnce("r", fetch, clock),
    ]);
    now += 59_999;
    await fetchRecordOnce("r", fetch, clock);
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(a).toBe(b);
    now += 1;
    await fetchRecordOnce("r", fetch, clock);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it("passes a failure to every waiting caller and forgets it", async () => {
    const fetch = vi.fn(async () => {
      throw new Error("hors ligne");
    });
    const reads = [fetchRecordOnce("r", fetch), fetchRecordOnce("r", fetch)];
    for (const read of reads) await expect(read).rejects.toThrow("hors ligne");
    await expect(fetchRecordOnce("r", async (id) => entry(id))).resolves.toMatchObject({ id: "r" });
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it("drops an invalidated record and tells its listeners", async () => {
    const fetch = vi.fn(async (id: string) => entry(id));
    const heard = vi.fn();
    const stop = onRecordInvalidated("r", heard);
    await fetchRecordOnce("r", fetch);
    invalidateRecordCache("r");
    invalidateRecordCache("other");
    await fetchRecordOnce("r", fetch);
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(heard).toHaveBeenCalledTimes(1);
    stop();
    invalidateRecordCache("r");
    expect(heard).toHaveBeenCalledTimes(1);
  });
});
