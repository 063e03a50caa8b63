import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CaretWindow } from "../../deep-text";
import { CaretContextStore } from "./caret-context-store";
import { appNameOf, CaretRelay, type CaretRelayPorts } from "./caret-relay";
import type { CaretContextPayload } from "../control/peer-payload";

function read(windowText: string, extra: Partial<CaretWindow> = {}): CaretWindow {
  return {
    windowText,
    caretOffset: 3,
    fieldLen: windowText.length,
    mode: "atspi",
    target: "",
    ...extra,
  };
}

/** A desktop page whose caret reads answer from `reads`, one per call. */
function relayWith(
  reads: (CaretWindow | Error)[],
  over: Partial<CaretRelayPorts> = {},
  { asked = true } = {},
) {
  const sent: CaretContextPayload[] = [];
  const readCaretWindow = vi.fn(() => {
    const next = reads.shift() ?? read("");
    return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
  });
  const ports: CaretRelayPorts = {
    inShell: () => true,
    readCaretWindow,
    mainWindowFocused: () => false,
    phoneInRoom: () => true,
    send: (payload) => sent.push(payload),
    ...over,
  };
  const relay = new CaretRelay(ports);
  if (asked) relay.noteRequest("mobile");
  return { relay, sent, readCaretWindow };
}

beforeEach(() => {
  vi.useFakeTimers();
  CaretContextStore.getState().reset();
});
afterEach(() => vi.useRealTimers());

describe("pushCaretContext", () => {
  it("sends a 220-character preview with an ellipsis, the whole text and the application", async () => {
    const long = "Le patient présente   une toux.\r\n".repeat(12);
    const { relay, sent } = relayWith([read(long, { target: "AXTextArea:Mail (pid 431)" })]);
    expect(await relay.pushCaretContext()).toBe("pushed");
    const [payload] = sent;
    const text = long.replace(/\r\n/g, "\n");
    expect(payload).toMatchObject({ kind: "caret_context", detected: true, text, app: "Mail" });
    expect(payload!.preview).toBe(text.replace(/\s+/g, " ").trim().slice(0, 220) + "…");
    expect(payload!.text).not.toContain("\r");
    // The page's own store shows what the phone was sent.
    expect(CaretContextStore.getState()).toMatchObject({ detected: true, app: "Mail", text });
  });

  it("sends the same read once, and again when the caret moves", async () => {
    const { relay, sent } = relayWith([
      read("Bonjour"),
      read("Bonjour"),
      read("Bonjour", { caretOffset: 5 }),
    ]);
    expect(await relay.pushCaretContext()).toBe("pushed");
    expect(await relay.pushCaretContext()).toBe("unchanged");
    expect(await relay.pushCaretContext()).toBe("pushed");
    expect(sent).toHaveLength(2);
  });

  it("clears the phone's view at the second empty read in a row, once", async () => {
    const { relay, sent } = relayWith([read("Bonjour"), read("  "), read(""), read("")]);
    await relay.pushCaretContext();
    expect(await relay.pushCaretContext()).toBe("unchanged");
    expect(await relay.pushCaretContext()).toBe("cleared");
    expect(await relay.pushCaretContext()).toBe("unchanged");
    expect(sent.slice(1)).toEqual([
      { kind: "caret_context", detected: false, preview: "", empty: true },
    ]);
    expect(CaretContextStore.getState()).toMatchObject({ detected: false, text: "" });
  });

  it("never clears while the user is in the main window", async () => {
    const { relay, sent } = relayWith([read("Bonjour"), read(""), read(""), read("")], {
      mainWindowFocused: () => true,
    });
    await relay.pushCaretContext();
    for (let i = 0; i < 3; i++) expect(await relay.pushCaretContext()).toBe("skipped");
    expect(sent).toHaveLength(1);
  });

  it("skips a failed read and one that takes longer than 1.2 s, telling nobody", async () => {
    const { relay, sent, readCaretWindow } = relayWith([new Error("NO_FOCUSED_ELEMENT")]);
    expect(await relay.pushCaretContext()).toBe("skipped");
    readCaretWindow.mockImplementationOnce(() => new Promise<CaretWindow>(() => {}));
    const slow = relay.pushCaretContext();
    await vi.advanceTimersByTimeAsync(1_200);
    expect(await slow).toBe("skipped");
    expect(sent).toEqual([]);
  });

  it("tells the phone the text is gone once the kept capture has expired", async () => {
    const { relay, sent } = relayWith([read("Bonjour"), read("Bonjour")]);
    await relay.pushCaretContext(Date.now());
    relay.noteRequest("mobile", Date.now() + 120_000);
    expect(await relay.pushCaretContext(Date.now() + 120_000)).toBe("pushed");
    expect(sent.map((p) => p.detected)).toEqual([true, false, true]);
  });
});

describe("no caret read without a paired phone looking", () => {
  it.each<[string, Partial<CaretRelayPorts>, (relay: CaretRelay) => void]>([
    ["no phone in the room", { phoneInRoom: () => false }, () => {}],
    ["a phone that never asked", {}, () => {}],
    ["its last request 5 s old", {}, (r) => r.noteRequest("mobile", Date.now() - 5_000)],
    ["a request from a computer page", {}, (r) => r.noteRequest("host")],
    ["outside the desktop application", { inShell: () => false }, (r) => r.noteRequest("mobile")],
  ])("%s: skipped before reading", async (_name, ports, requests) => {
    const { relay, sent, readCaretWindow } = relayWith([read("Secret")], ports, { asked: false });
    requests(relay);
    expect(await relay.pushCaretContext()).toBe("skipped");
    relay.startCaretPolling();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(readCaretWindow).not.toHaveBeenCalled();
    expect(sent).toEqual([]);
    relay.stopCaretPolling();
  });

  it("a request 4.9 s old still counts", async () => {
    const { relay, readCaretWindow } = relayWith([read("Bonjour")]);
    relay.noteRequest("mobile", Date.now() - 4_900);
    expect(await relay.pushCaretContext()).toBe("pushed");
    expect(readCaretWindow).toHaveBeenCalledTimes(1);
  });
});

describe("polling", () => {
  it("reads every 400 ms; a stop discards the read in flight and clears the phone's view", async () => {
    let answer: ((w: CaretWindow) => void) | null = null;
    const { relay, sent, readCaretWindow } = relayWith([read("Bonjour")]);
    relay.startCaretPolling();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toHaveLength(1);
    readCaretWindow.mockImplementation(
      () => new Promise<CaretWindow>((resolve) => (answer = resolve)),
    );
    await vi.advanceTimersByTimeAsync(400);
    relay.stopCaretPolling();
    answer!(read("Autre texte"));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(sent.slice(1)).toEqual([
      { kind: "caret_context", detected: false, preview: "", empty: true },
    ]);
    expect(readCaretWindow).toHaveBeenCalledTimes(2);
  });

  it("a stop told not to notify sends nothing", async () => {
    const { relay, sent } = relayWith([read("Bonjour")]);
    await relay.pushCaretContext();
    relay.stopCaretPolling({ notifyPeer: false });
    expect(sent).toHaveLength(1);
  });
});

describe("appNameOf", () => {
  it.each([
    ["Mail (pid 431)", "Mail"],
    ["AXTextArea:Mail (pid 431)", "Mail"],
    ["gedit: Document 1 ", "Document 1"],
    ["Notes(pid 12)", "Notes"],
    ["Calcul (pidx 2)", "Calcul (pidx 2)"],
    ["role: (pid 9)", undefined],
    [undefined, undefined],
  ])("%j → %j", (target, app) => {
    expect(appNameOf(target)).toBe(app);
  });
});
