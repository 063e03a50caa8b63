import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../../account";
import { secondsFromNow, tokenWith } from "../../account/testing";
import { useDeleteHistoryRecords, useHistoryList } from "./hooks";
import { clearRecordCache } from "./record-cache";

const page = (ids: string[]) => ({
  records: ids.map((id) => ({ id, final_text: id })),
  total: ids.length,
});

let answers: (() => Promise<Response>)[];
let calls: string[];

beforeEach(() => {
  clearRecordCache();
  answers = [];
  calls = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    calls.push(`${init.method ?? "GET"} ${new URL(url).pathname}${new URL(url).search}`);
    return (answers.shift() ?? (async () => new Response(JSON.stringify(page([])))))();
  });
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: "a1", authReady: true }, true);
});

const signIn = () =>
  act(() =>
    AuthStore.getState().initializeFromTokens(
      tokenWith({ uid: "u-1", sub: "u@b.c", exp: secondsFromNow(3600) }),
      "r1",
    ),
  );

describe("useHistoryList", () => {
  it("loads nothing signed out, then the page, keeping it beside a later failure", async () => {
    answers.push(async () => new Response(JSON.stringify(page(["a"]))));
    answers.push(async () => new Response("", { status: 500 }));
    const { result, rerender } = renderHook(
      ({ version }) => useHistoryList({ search: " x " }, version),
      {
        initialProps: { version: 0 },
      },
    );
    expect(result.current).toMatchObject({ page: null, loading: false, error: null });
    expect(calls).toEqual([]);
    signIn();
    await waitFor(() => expect(result.current.page?.records.map((r) => r.id)).toEqual(["a"]));
    expect(calls).toEqual(["GET /api/v1/voice-recognition/history?search=x"]);
    rerender({ version: 1 });
    await waitFor(() => expect(result.current.error).toBe("Échec du chargement de l'historique"));
    expect(result.current.page?.records.map((r) => r.id)).toEqual(["a"]);
    act(() => result.current.reload());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(calls).toHaveLength(3);
  });
});

describe("useDeleteHistoryRecords", () => {
  it("runs one deletion at a time", async () => {
    signIn();
    let release!: () => void;
    answers.push(
      () =>
        new Promise((resolve) => (release = () => resolve(new Response(null, { status: 204 })))),
    );
    answers.push(async () => new Response(JSON.stringify({ deleted: 2 })));
    const { result } = renderHook(() => useDeleteHistoryRecords());
    const first = result.current.remove("a");
    expect(await result.current.removeMany(["b", "c"])).toBe(0);
    await result.current.remove("d");
    release();
    await first;
    expect(await result.current.removeMany(["b", "c"])).toBe(2);
    expect(calls).toEqual([
      "DELETE /api/v1/voice-recognition/history/a",
      "DELETE /api/v1/voice-recognition/history",
    ]);
  });
});
