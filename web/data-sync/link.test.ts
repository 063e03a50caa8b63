import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LinkSocket } from "../dictation";
import { act, renderHook } from "@testing-library/react";
import { AuthStore } from "../account";
import { publishLocalEvent } from "../workspace";
import type { DataSyncEvent, DataSyncSink } from "./events";
import { DATA_SYNC_LOG, DataSyncLink, reconnectDelay, type DataSyncLinkOptions } from "./link";
import { startDataSync, useDataSync } from "./use-data-sync";

class FakeSocket implements LinkSocket {
  readyState = 0;
  onopen: LinkSocket["onopen"] = null;
  onclose: LinkSocket["onclose"] = null;
  onerror: LinkSocket["onerror"] = null;
  onmessage: LinkSocket["onmessage"] = null;
  closedWith: number | null = null;
  constructor(readonly url: string) {}
  send(): void {}
  close(code?: number): void {
    this.closedWith = code ?? 1005;
    this.readyState = 3;
  }
  accept(): void {
    this.readyState = 1;
    this.onopen?.({});
  }
  /** The service or the network ends the socket. */
  drop(code: number): void {
    this.readyState = 3;
    this.onclose?.({ code });
  }
  frame(data: unknown): void {
    this.onmessage?.({ data });
  }
}

function setup(options: DataSyncLinkOptions = {}) {
  const sockets: FakeSocket[] = [];
  let token: string | null = "jeton-secret";
  const posted: DataSyncEvent[] = [];
  const lines: string[] = [];
  const link = new DataSyncLink({
    createSocket: (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket;
    },
    clock: {
      setTimeout: (f, ms) => setTimeout(f, ms),
      clearTimeout: (h) => clearTimeout(h as never),
    },
    random: () => 0.5,
    accessToken: () => token,
    socketUrl: () => "ws://service.test/ws/orvane-data",
    post: async (event) => void posted.push(event),
    log: (line) => lines.push(line),
    ...options,
  });
  const sink = {
    upsertDocument: vi.fn(),
    removeDocument: vi.fn(),
    upsertActivity: vi.fn(),
    resynchronise: vi.fn(),
  } satisfies DataSyncSink;
  return {
    link,
    sink,
    sockets,
    posted,
    lines,
    setToken: (next: string | null) => (token = next),
    last: () => sockets[sockets.length - 1]!,
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** When (ms after the cut) each new socket opened, each failing at once with `code`. */
async function attemptTimes(t: ReturnType<typeof setup>, code: number, until: number) {
  const times: number[] = [];
  let seen = t.sockets.length;
  for (let ms = 0; ms <= until; ms += 100) {
    if (t.sockets.length > seen) {
      times.push(ms);
      seen = t.sockets.length;
      t.last().drop(code);
    }
    await vi.advanceTimersByTimeAsync(100);
  }
  return times;
}

describe("DataSyncLink reconnection", () => {
  it("after a cut tries again at 1, 2, 4, 8 s, and an open socket starts the waits over", async () => {
    const t = setup();
    t.link.connect(t.sink);
    t.last().accept();
    t.last().drop(1006);
    expect(await attemptTimes(t, 1006, 16_000)).toEqual([1_000, 3_000, 7_000, 15_000]);
    await vi.advanceTimersByTimeAsync(16_000);
    t.last().accept();
    t.last().drop(1012);
    const before = t.sockets.length;
    await vi.advanceTimersByTimeAsync(999);
    expect(t.sockets.length).toBe(before);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.sockets.length).toBe(before + 1);
  });

  it.each([
    ["our own close (disconnect)", (t: ReturnType<typeof setup>) => t.link.disconnect()],
    ["a refusal of the credentials (1008)", (t: ReturnType<typeof setup>) => t.last().drop(1008)],
    [
      "a cut once the token is gone",
      (t: ReturnType<typeof setup>) => {
        t.setToken(null);
        t.last().drop(1006);
      },
    ],
  ])("opens nothing more after %s", async (_name, end) => {
    const t = setup();
    t.link.connect(t.sink);
    t.last().accept();
    end(t);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(t.sockets).toHaveLength(1);
  });

  it("after a 1008 opens one socket at the token change, and catches up once open", async () => {
    const t = setup();
    t.link.connect(t.sink);
    t.last().accept();
    expect(t.sink.resynchronise).not.toHaveBeenCalled();
    t.last().drop(1008);
    t.setToken("jeton-neuf");
    t.link.disconnect();
    t.link.connect(t.sink);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sockets.map((s) => s.url)).toEqual([
      "ws://service.test/ws/orvane-data?token=jeton-secret",
      "ws://service.test/ws/orvane-data?token=jeton-neuf",
    ]);
    t.last().accept();
    expect(t.sink.resynchronise).toHaveBeenCalledTimes(1);
  });

  it("a token change during a wait cancels it: one new socket, none later", async () => {
    const t = setup();
    t.link.connect(t.sink);
    t.last().accept();
    t.last().drop(1006);
    await vi.advanceTimersByTimeAsync(500);
    t.link.disconnect();
    t.link.connect(t.sink);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sockets).toHaveLength(2);
    expect(t.sockets[0]!.closedWith).toBeNull();
  });

  it("disconnect closes with 1000 and a late close event of that socket starts nothing", async () => {
    const t = setup();
    t.link.connect(t.sink);
    const first = t.last();
    first.accept();
    t.link.disconnect();
    expect(first.closedWith).toBe(1000);
    first.drop(1000);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sockets).toHaveLength(1);
  });

  it("connect while a socket is open or opening only replaces the sink", () => {
    const t = setup();
    t.link.connect(t.sink);
    const other = { ...t.sink, removeDocument: vi.fn() };
    t.link.connect(other);
    t.last().accept();
    t.link.connect(other);
    t.last().frame(JSON.stringify({ type: "document.deleted", documentId: "d" }));
    expect(t.sockets).toHaveLength(1);
    expect(other.removeDocument).toHaveBeenCalledWith("d");
    expect(t.sink.removeDocument).not.toHaveBeenCalled();
  });

  it("a constructor that throws is retried and its message, which may hold the token, not logged", async () => {
    let calls = 0;
    const t = setup({
      createSocket: (url) => {
        calls++;
        throw new SyntaxError(`bad URL ${url}`);
      },
    });
    t.link.connect(t.sink);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(calls).toBe(3);
    expect(t.lines.join("\n")).not.toContain("jeton-secret");
    expect(t.lines).toContain(DATA_SYNC_LOG.lost(1006, 1_000));
  });

  it("waits spread by a fifth either way and never exceed 30 s", () => {
    expect([0, 1, 2, 4, 5, 40].map((n) => reconnectDelay(n, () => 0.5))).toEqual([
      1_000, 2_000, 4_000, 16_000, 30_000, 30_000,
    ]);
    expect([reconnectDelay(0, () => 0), reconnectDelay(0, () => 0.999_999)]).toEqual([800, 1_200]);
    expect(reconnectDelay(5, () => 0)).toBe(24_000);
  });
});

describe("DataSyncLink frames", () => {
  it("applies a burst of 1,000 valid events in order among frames it drops", () => {
    const t = setup();
    t.link.connect(t.sink);
    t.last().accept();
    const junk = [new Uint8Array([1]), "pas du JSON", "[1,2]", '{"type":"relay"}', "42"];
    for (let i = 0; i < 1_000; i++) {
      t.last().frame(junk[i % junk.length]);
      t.last().frame(JSON.stringify({ type: "document.deleted", documentId: `d${i}` }));
    }
    expect(t.sink.removeDocument.mock.calls.map(([id]) => id)).toEqual(
      Array.from({ length: 1_000 }, (_, i) => `d${i}`),
    );
    expect(t.sink.upsertDocument).not.toHaveBeenCalled();
  });
});

describe("DataSyncLink.publish", () => {
  const event = { type: "document.deleted", documentId: "d1" } as const;

  it("applies at once and posts with a token; without one, or with no socket, still applies", async () => {
    const t = setup();
    t.link.connect(t.sink);
    t.link.publish(event);
    t.setToken(null);
    t.link.publish({ type: "document.deleted", documentId: "d2" });
    expect(t.sink.removeDocument.mock.calls).toEqual([["d1"], ["d2"]]);
    expect(t.posted).toEqual([event]);
  });

  it("ignores a failed post and drops an invalid local event", async () => {
    const t = setup({ post: () => Promise.reject(new TypeError("Failed to fetch")) });
    t.link.connect(t.sink);
    t.link.publish(event);
    t.link.publish({ type: "document.deleted", documentId: "" });
    await vi.advanceTimersByTimeAsync(0);
    expect(t.sink.removeDocument.mock.calls).toEqual([["d1"]]);
  });
});

describe("startDataSync", () => {
  it("routes local events through the link until torn down, then closes it", () => {
    const t = setup();
    const stop = startDataSync(t.link, t.sink);
    publishLocalEvent({ type: "document.deleted", documentId: "d1" });
    stop();
    publishLocalEvent({ type: "document.deleted", documentId: "d2" });
    expect(t.sink.removeDocument.mock.calls).toEqual([["d1"]]);
    expect(t.posted).toEqual([{ type: "document.deleted", documentId: "d1" }]);
    expect(t.sockets[0]!.closedWith).toBe(1000);
  });
});

describe("useDataSync", () => {
  it("at a token change during a wait opens one socket with the new token, and none later", async () => {
    const t = setup({ accessToken: () => AuthStore.getState().accessToken });
    act(() => AuthStore.setState({ accessToken: "jeton-secret" }));
    const view = renderHook(() => useDataSync(t.link, () => t.sink));
    t.last().accept();
    t.last().drop(1006);
    await vi.advanceTimersByTimeAsync(500);
    act(() => AuthStore.setState({ accessToken: "jeton-neuf" }));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sockets.map((s) => s.url.split("?")[1])).toEqual([
      "token=jeton-secret",
      "token=jeton-neuf",
    ]);
    view.unmount();
    expect(t.sockets[1]!.closedWith).toBe(1000);
    act(() => AuthStore.setState({ accessToken: null }));
  });
});
