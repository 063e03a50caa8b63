import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RemoteDrainLoop, REMOTE_DRAIN_PERIOD_MS } from "./drain-loop";
import { command, fakeTargets } from "./testing";
import type { RemoteCommand } from "./types";

/** A mailbox holding what tests post, given out once per drain. */
function fakeMailbox() {
  let waiting: RemoteCommand[] = [];
  const drain = vi.fn(async (machineId: string) => {
    const out = waiting.filter((c) => c.machineId === machineId);
    waiting = waiting.filter((c) => c.machineId !== machineId);
    return out;
  });
  return { drain, post: (...commands: RemoteCommand[]) => waiting.push(...commands) };
}

describe("the computer's drain loop", () => {
  let loop: RemoteDrainLoop | null = null;
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    loop?.stop();
    vi.useRealTimers();
  });

  function startLoop(options: { canDrain?: () => boolean; focused?: boolean } = {}) {
    const mailbox = fakeMailbox();
    const fake = fakeTargets();
    loop = new RemoteDrainLoop({
      machineId: "ws-tauri",
      mailbox,
      targets: fake.targets,
      isFocused: () => options.focused ?? false,
      canDrain: options.canDrain ?? (() => true),
    });
    loop.start();
    return { mailbox, ...fake };
  }

  it("pastes a phone dictation that ends while another application has the focus", async () => {
    const { mailbox, calls } = startLoop();
    mailbox.post(
      command({ id: "1", kind: "start" }),
      command({ id: "2", kind: "partial", text: "Bon", level: 0.3 }),
      command({ id: "3", kind: "stop", text: "Bonjour" }),
      command({ id: "x", machineId: "ws-web-desktop", kind: "stop", text: "ailleurs" }),
    );
    await vi.advanceTimersByTimeAsync(REMOTE_DRAIN_PERIOD_MS);
    expect(calls).toEqual([
      "startOutOfApp dictation",
      "showOverlay dictation",
      "partial Bon",
      "level 0.3",
      "paste Bonjour",
      "hideOverlay",
      "stop act-out",
    ]);
    expect(loop?.currentSession()).toBeNull();
  });

  it("does not drain while the page's room is evicted, and takes the waiting commands once it may", async () => {
    let allowed = false;
    const { mailbox, calls } = startLoop({ canDrain: () => allowed });
    mailbox.post(command({ kind: "start" }), command({ id: "2", kind: "stop", text: "Bonjour" }));
    await vi.advanceTimersByTimeAsync(REMOTE_DRAIN_PERIOD_MS * 5);
    expect(mailbox.drain).not.toHaveBeenCalled();
    expect(calls).toEqual([]);
    allowed = true;
    await vi.advanceTimersByTimeAsync(REMOTE_DRAIN_PERIOD_MS);
    expect(calls).toContain("paste Bonjour");
  });

  it("runs one drain at a time", async () => {
    const { mailbox } = startLoop();
    let release!: () => void;
    mailbox.drain.mockImplementationOnce(
      () => new Promise<RemoteCommand[]>((resolve) => (release = () => resolve([]))),
    );
    // The loop's first drain, at its start, found nothing; the next one hangs.
    await vi.advanceTimersByTimeAsync(REMOTE_DRAIN_PERIOD_MS);
    expect(mailbox.drain).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(REMOTE_DRAIN_PERIOD_MS * 4);
    expect(mailbox.drain).toHaveBeenCalledTimes(2);
    release();
    await vi.advanceTimersByTimeAsync(REMOTE_DRAIN_PERIOD_MS);
    expect(mailbox.drain).toHaveBeenCalledTimes(3);
  });

  it("ends a drain at a failure and goes on at the next one with the session it had", async () => {
    const { mailbox, targets, calls } = startLoop({ focused: true });
    vi.mocked(targets.applyPartial).mockRejectedValueOnce(new Error("document"));
    mailbox.post(
      command({ id: "1", kind: "start" }),
      command({ id: "2", kind: "partial", text: "Bon" }),
      command({ id: "3", kind: "stop", text: "perdu avec la panne" }),
    );
    await vi.advanceTimersByTimeAsync(REMOTE_DRAIN_PERIOD_MS);
    expect(loop?.currentSession()?.surface).toBe("in-app");
    mailbox.post(command({ id: "4", kind: "stop", text: "Bonjour", recordId: "rec" }));
    await vi.advanceTimersByTimeAsync(REMOTE_DRAIN_PERIOD_MS);
    expect(calls).toEqual([
      "startInApp dictation",
      "open doc-1 act-in dictation",
      "finishDictation Bonjour rec",
    ]);
    expect(loop?.currentSession()).toBeNull();
  });
});
