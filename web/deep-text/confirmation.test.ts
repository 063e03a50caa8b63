import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  armConfirmShortcuts,
  armVoiceConfirm,
  awaitConfirmDecision,
  combinationKey,
  parseVoiceDecision,
  runEditConfirmation,
  type ConfirmPorts,
  type Decide,
  type ListeningPipeline,
  type ShortcutFacility,
} from "./confirmation";
import { emitConfirmDecision, onConfirmBus } from "./confirm-bus";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function race(over: Partial<ConfirmPorts> = {}) {
  const log: string[] = [];
  let result: boolean | undefined;
  const deciders: Record<string, Decide> = {};
  const armer = (name: string) => (decide: Decide) => {
    deciders[name] = decide;
    return () => void log.push(`disarm:${name}`);
  };
  const ports: ConfirmPorts = {
    summarize: () => "résumé",
    showPreview: () => void log.push("show"),
    hidePreview: () => void log.push("hide"),
    armKeys: armer("keys"),
    armVoice: armer("voice"),
    armBus: onConfirmBus,
    timeoutMs: 15_000,
    ...over,
  };
  void runEditConfirmation([], ports).then((value) => (result = value));
  return { log, deciders, result: () => result };
}

describe("the confirmation race", () => {
  it("takes the first decision, disarms the last armed first and hides once", async () => {
    const r = race();
    await vi.advanceTimersByTimeAsync(0);
    r.deciders.voice!("confirm");
    r.deciders.keys!("cancel");
    emitConfirmDecision("cancel");
    await vi.advanceTimersByTimeAsync(0);
    expect(r.result()).toBe(true);
    expect(r.log).toEqual(["show", "disarm:voice", "disarm:keys", "hide"]);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(r.log.filter((l) => l === "hide")).toEqual(["hide"]);
  });

  it("answers false at 15,000 ms and hides once", async () => {
    const r = race();
    await vi.advanceTimersByTimeAsync(14_999);
    expect(r.result()).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(r.result()).toBe(false);
    expect(r.log.filter((l) => l === "hide")).toEqual(["hide"]);
  });

  it("disarms at once an arming that lands after the decision (a bus press before the voice is up)", async () => {
    let startVoice: (disarm: () => void) => void = () => {};
    const log: string[] = [];
    const r = race({
      armVoice: () => new Promise((resolve) => (startVoice = resolve)),
      hidePreview: () => void log.push("hide"),
    });
    await vi.advanceTimersByTimeAsync(0);
    emitConfirmDecision("confirm");
    await vi.advanceTimersByTimeAsync(0);
    expect(r.result()).toBe(true);
    startVoice(() => log.push("voice abandoned"));
    await vi.advanceTimersByTimeAsync(0);
    expect(log).toEqual(["hide", "voice abandoned"]);
  });

  it("goes on without an input that fails to arm, and past a failing disarm", async () => {
    const r = race({
      armVoice: () => Promise.reject(new Error("no microphone")),
      armKeys: () => () => {
        throw new Error("already gone");
      },
    });
    await vi.advanceTimersByTimeAsync(0);
    emitConfirmDecision("cancel");
    await vi.advanceTimersByTimeAsync(0);
    expect(r.result()).toBe(false);
    expect(r.log).toEqual(["show", "hide"]);
  });

  it.each([
    [
      "throws",
      () => {
        throw new Error("no overlay");
      },
    ],
    ["rejects", () => Promise.reject(new Error("no overlay"))],
  ])("answers false when showing the preview %s, and hides it", async (_, showPreview) => {
    const r = race({ showPreview });
    await vi.advanceTimersByTimeAsync(0);
    expect(r.result()).toBe(false);
    expect(r.log).toEqual(["hide"]);
    expect(r.deciders).toEqual({});
  });

  it("settles only when a slow disarm has ended, waiting for it one second at the most", async () => {
    let result: boolean | undefined;
    void awaitConfirmDecision({
      summarize: () => "",
      showPreview: () => undefined,
      hidePreview: () => undefined,
      armKeys: (decide) => {
        setTimeout(() => decide("confirm"), 10);
        return () => new Promise(() => {});
      },
      timeoutMs: 15_000,
    }).then((value) => (result = value));
    await vi.advanceTimersByTimeAsync(1_009);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toBe(true);
  });
});

/** The shell's shortcuts as far as the preview uses them, with a key to press. */
function fakeShortcuts(refuse: string[] = []) {
  const log: string[] = [];
  const handlers = new Map<string, (event: { state: "Pressed" | "Released" }) => void>();
  const facility: ShortcutFacility = {
    register: async (accelerator, handler) => {
      log.push(`register ${accelerator}`);
      if (refuse.includes(accelerator))
        throw new Error(`Raccourci « ${accelerator} » déjà enregistré`);
      handlers.set(accelerator, handler);
    },
    unregister: async (accelerator) => {
      log.push(`unregister ${accelerator}`);
      if (!handlers.delete(accelerator)) throw new Error("not registered");
    },
  };
  const key = (accelerator: string, state: "Pressed" | "Released") =>
    handlers.get(accelerator)?.({ state });
  return { log, facility, key };
}

describe("armConfirmShortcuts", () => {
  const arm = (shortcuts: ReturnType<typeof fakeShortcuts>, decide: Decide, user: string[] = []) =>
    armConfirmShortcuts(decide, {
      inShell: () => true,
      facility: async () => shortcuts.facility,
      userShortcuts: () => user,
    });

  it("gives each key back before taking it, and decides on the press only", async () => {
    const shortcuts = fakeShortcuts();
    const decisions: string[] = [];
    const disarm = await arm(shortcuts, (d) => decisions.push(d));
    shortcuts.key("CmdOrCtrl+Enter", "Released");
    shortcuts.key("CmdOrCtrl+.", "Pressed");
    shortcuts.key("CmdOrCtrl+.", "Released");
    await disarm();
    expect(decisions).toEqual(["cancel"]);
    expect(shortcuts.log).toEqual([
      "unregister CmdOrCtrl+Enter",
      "register CmdOrCtrl+Enter",
      "unregister CmdOrCtrl+.",
      "register CmdOrCtrl+.",
      "unregister CmdOrCtrl+Enter",
      "unregister CmdOrCtrl+.",
    ]);
  });

  it("skips one of the user's own shortcuts and a key it cannot take", async () => {
    const shortcuts = fakeShortcuts(["CmdOrCtrl+."]);
    const disarm = await arm(shortcuts, () => {}, ["Ctrl+Alt+D", "Control+Return"]);
    await disarm();
    expect(shortcuts.log).toEqual(["unregister CmdOrCtrl+.", "register CmdOrCtrl+."]);
  });

  it.each([
    ["released after 300 ms", 300, 300],
    ["held for seconds", null, 1_000],
  ])(
    "gives a key held at the decision back when %s, and the race settles only then",
    async (_, releaseAt, settledAt) => {
      const shortcuts = fakeShortcuts();
      let result: boolean | undefined;
      void awaitConfirmDecision({
        summarize: () => "",
        showPreview: () => undefined,
        hidePreview: () => void shortcuts.log.push("hide"),
        armKeys: (decide) => arm(shortcuts, decide),
        timeoutMs: 15_000,
      }).then((value) => (result = value));
      await vi.advanceTimersByTimeAsync(0);
      shortcuts.log.length = 0;
      shortcuts.key("CmdOrCtrl+Enter", "Pressed");
      shortcuts.key("CmdOrCtrl+Enter", "Pressed");
      if (releaseAt !== null)
        setTimeout(() => shortcuts.key("CmdOrCtrl+Enter", "Released"), releaseAt);
      await vi.advanceTimersByTimeAsync(settledAt - 1);
      expect(shortcuts.log).toEqual(["unregister CmdOrCtrl+.", "hide"]);
      expect(result).toBeUndefined();
      await vi.advanceTimersByTimeAsync(1);
      expect(shortcuts.log).toEqual([
        "unregister CmdOrCtrl+.",
        "hide",
        "unregister CmdOrCtrl+Enter",
      ]);
      expect(result).toBe(true);
    },
  );

  it("does nothing outside the shell", async () => {
    const shortcuts = fakeShortcuts();
    const disarm = await armConfirmShortcuts(() => {}, {
      inShell: () => false,
      facility: async () => shortcuts.facility,
    });
    await disarm();
    expect(shortcuts.log).toEqual([]);
  });

  it.each([
    ["CmdOrCtrl+Enter", "Control+Return"],
    ["CmdOrCtrl+.", "ctrl + period"],
    ["Ctrl+Shift+Space", "Shift+Control+ "],
  ])("%s and %s are the same keys", (a, b) => {
    expect(combinationKey(a)).toBe(combinationKey(b));
  });
});

describe("armVoiceConfirm", () => {
  function pipeline(over: Partial<ListeningPipeline> = {}) {
    const log: string[] = [];
    let partial: (text: string) => void = () => {};
    const ports: ListeningPipeline = {
      start: async (options) => {
        log.push(`start ${options.language} ${String(options.deviceId)}`);
        partial = options.onPartial;
      },
      discard: async () => void log.push("discard"),
      stopCapture: async () => void log.push("stop"),
      ...over,
    };
    return { log, ports, hear: (text: string) => partial(text) };
  }

  it("decides on the partials and abandons the session once", async () => {
    const p = pipeline();
    const decisions: string[] = [];
    const disarm = await armVoiceConfirm(
      (d) => decisions.push(d),
      "mic-2",
      "fr-FR",
      p.ports,
      () => true,
    );
    p.hear("euh");
    p.hear("euh non applique");
    p.hear("euh non applique, Annulé");
    await disarm();
    await disarm();
    expect(decisions).toEqual([]);
    expect(p.log).toEqual(["start fr-FR mic-2", "discard"]);
  });

  it("stops the capture when the abandon fails, and passes a failed start on after cleaning up", async () => {
    const failing = pipeline({ discard: () => Promise.reject(new Error("socket closed")) });
    const disarm = await armVoiceConfirm(
      () => {},
      undefined,
      "fr-FR",
      failing.ports,
      () => true,
    );
    await disarm();
    expect(failing.log).toEqual(["start fr-FR null", "stop"]);

    const refused = pipeline({ start: () => Promise.reject(new Error("occupied")) });
    await expect(
      armVoiceConfirm(
        () => {},
        undefined,
        "fr-FR",
        refused.ports,
        () => true,
      ),
    ).rejects.toThrow("occupied");
    expect(refused.log).toEqual(["discard"]);
  });
});

describe("parseVoiceDecision", () => {
  it.each([
    ["Applique", "confirm"],
    ["oui, valide !", "confirm"],
    ["ANNULÉ", "cancel"],
    ["non merci", "cancel"],
    ["non, applique", null],
    ["appliquement", null],
    ["l'ok", "confirm"],
    ["", null],
  ])("%j → %s", (partial, decision) => {
    expect(parseVoiceDecision(partial)).toBe(decision);
  });
});
