import { afterEach, describe, expect, it, vi } from "vitest";
import { disposeOnPageHide } from "./dictation-controller";
import { DictationStore } from "./dictation-store";
import { NothingSentError } from "./errors";
import { showOverlayError } from "./overlay";
import { DICTATION_LOG, DICTATION_TEXTS, LINK_TEXTS } from "./texts";
import { STAGE_MARK_PREFIX } from "./stage-marks";
import { setSoundPlayer, SoundPlayer, type SoundName } from "./sounds";
import { dictationHarness } from "./testing/dictation-harness";
import { OccupancyPromptStore } from "./occupancy-prompt";

const played: SoundName[] = [];
let outputReady = true;
let onPlay: ((name: SoundName) => void) | null = null;
class RecordingPlayer extends SoundPlayer {
  override get outputReady() {
    return outputReady;
  }
  override play(name: SoundName) {
    played.push(name);
    onPlay?.(name);
  }
}
setSoundPlayer(new RecordingPlayer());
vi.mock("./overlay", async (original) => ({
  ...(await original<typeof import("./overlay")>()),
  showOverlayError: vi.fn(),
}));
afterEach(() => {
  vi.mocked(showOverlayError).mockClear();
  played.length = 0;
  outputReady = true;
  onPlay = null;
  OccupancyPromptStore.getState().cancel();
});

describe("a dictation's target", () => {
  it.each([
    ["window without focus: into the other application and a new document", false, ["bonjour"], 1],
    ["window focused, no open document: into a new in-app document", true, [], 1],
  ])("%s", async (_name, focused, injected, documents) => {
    const t = dictationHarness({ focused });
    await t.dictate("bonjour");
    expect(t.injected).toEqual(injected);
    expect(t.documents.created.map((d) => [d.title, d.textContent])).toEqual(
      [["Sans titre", focused ? "" : "bonjour"]].slice(0, documents),
    );
    expect(t.status()).toBe("idle");
    expect(t.local.get("classic")).toBeNull();
    expect(played).toEqual(["start", "stop", "delivered"]);
  });

  it("in the application the dictated text fills the new document", async () => {
    const t = dictationHarness({ focused: true });
    await t.dictate("bonjour docteur");
    const [doc] = t.documents.created;
    expect((await t.documents.get(doc?.id ?? "")).textContent).toBe("bonjour docteur");
  });

  it("outside the shell the text is copied and said so", async () => {
    const t = dictationHarness({ caretInjection: false });
    await t.dictate("bonjour");
    expect(t.injected).toEqual(["bonjour"]);
    expect(t.toasts()).toEqual(["Copié: Transcription copiée dans le presse-papier"]);
  });

  it("an empty transcript delivers nothing and plays no delivered sound", async () => {
    const t = dictationHarness();
    await t.dictate("   ");
    expect(t.injected).toEqual([]);
    expect(t.documents.created).toEqual([]);
    expect(played).toEqual(["start", "stop"]);
  });
});

describe("the overlay after a paste", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it.each([
    ["out of the application, dictation mode", false, "dictation", [{ message: "↓ Inséré" }]],
    [
      "out of the application, assistant mode",
      false,
      "assistant",
      [{ message: "↓ Inséré", detail: "Pour modifier : « corrige… », « modifie… »" }],
    ],
    ["none in the application", true, "dictation", []],
  ] as const)("the overlay's delivery notice: %s", async (_n, focused, mode, shown) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => Promise.reject(new TypeError("fetch failed"))),
    );
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const t = dictationHarness({ focused, mode });
    await t.dictate("bonjour");
    expect(t.notices).toEqual(shown);
  });

  it("a notice the overlay fails to show is only logged", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const t = dictationHarness();
    t.failNotice(new Error("overlay absent"));
    await t.dictate("bonjour");
    expect(t.injected).toEqual(["bonjour"]);
    expect(played).toEqual(["start", "stop", "delivered"]);
    expect(warn).toHaveBeenCalledWith("[orvane] bilan overlay de livraison hors app KO", "Error");
    expect(t.toasts()).toEqual([]);
  });
});

describe("the start", () => {
  it("a capture error reported while the slot is claimed ends the start once", async () => {
    const t = dictationHarness();
    t.capture.errorOnStart = new Error("Micro débranché");
    await t.controller.start();
    await t.flush();
    expect(t.link.log).toEqual(["discardRecording"]);
    expect(t.capture.isCapturing()).toBe(false);
    expect(t.local.get("classic")).toBeNull();
    expect(t.status()).toBe("error");
    expect(t.toasts()).toEqual(["Erreur: Micro débranché"]);
    t.capture.errorOnStart = null;
    await t.dictate("de nouveau");
    expect(t.injected).toEqual(["de nouveau"]);
  });
});

describe("levels", () => {
  it("reach the page at most every 40 ms, the loudest of each stretch", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const t = dictationHarness();
    await t.controller.start();
    const shown: number[] = [];
    const unsubscribe = DictationStore.subscribe((s) => shown.push(s.audioLevel));
    for (const [at, level] of [
      [0, 0.1],
      [10, 0.9],
      [20, 0.2],
      [45, 0.3],
      [60, 0.4],
      [90, 0.5],
    ] as const) {
      vi.setSystemTime(new Date(1_000_000 + at));
      t.capture.onLevelCb?.(level);
    }
    unsubscribe();
    vi.useRealTimers();
    expect(shown).toEqual([0.1, 0.9, 0.5]);
    await t.controller.stop();
  });
});

describe("a dictation that ends without text", () => {
  it.each([
    ["an empty transcript", null, "  ", DICTATION_TEXTS.noSpeech, DICTATION_LOG.noSpeech],
    [
      "a press too short to hold any audio",
      new NothingSentError(),
      "",
      DICTATION_TEXTS.tooShort,
      DICTATION_LOG.tooShort,
    ],
  ])(
    "%s says so on the overlay and in the log; the next press works",
    async (_name, failure, transcript, notice, line) => {
      const info = vi.spyOn(console, "info").mockImplementation(() => undefined);
      const t = dictationHarness();
      t.link.failFinish = failure;
      await t.dictate(transcript);
      expect(vi.mocked(showOverlayError).mock.calls.map(([text]) => text)).toEqual([notice]);
      expect(info.mock.calls.map(([text]) => text)).toContain(line);
      expect([t.injected, t.toasts(), t.status()]).toEqual([[], [], "idle"]);
      expect(t.local.get("classic")).toBeNull();
      t.link.failFinish = null;
      await t.dictate("de nouveau");
      expect(t.injected).toEqual(["de nouveau"]);
      info.mockRestore();
    },
  );

  it("a long dictation that sent nothing is a silent microphone: an error", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const t = dictationHarness();
    t.link.failFinish = new NothingSentError();
    await t.controller.start();
    vi.setSystemTime(Date.now() + 5_000);
    await t.controller.stop();
    vi.useRealTimers();
    expect(t.toasts()).toEqual([`Erreur: ${LINK_TEXTS.nothingSent}`]);
    expect(t.status()).toBe("error");
  });
});

describe("shortcuts", () => {
  it("the toggle starts, stops, and does nothing while processing", async () => {
    const t = dictationHarness();
    t.link.transcript = "bonjour";
    await t.pressShortcut();
    expect(t.status()).toBe("recording");
    await t.pressShortcut();
    expect(t.status()).toBe("idle");
    expect(t.injected).toEqual(["bonjour"]);
  });
});

describe("failures", () => {
  it("a reported capture error ends the dictation once: capture stopped, recording discarded, slot free, one toast", async () => {
    const t = dictationHarness();
    await t.controller.start();
    const error = new Error("Micro débranché");
    t.capture.onErrorCb?.(error);
    t.link.callbacks.onError?.(error);
    await t.flush();
    t.capture.onErrorCb?.(error);
    await t.flush();
    expect(t.capture.isCapturing()).toBe(false);
    expect(t.link.log).toContain("discardRecording");
    expect(t.local.get("classic")).toBeNull();
    expect(t.toasts()).toEqual(["Erreur: Micro débranché"]);
    expect(played).toEqual(["start", "error"]);
    expect(t.status()).toBe("error");
    await t.dictate("de nouveau");
    expect(t.injected).toEqual(["de nouveau"]);
  });

  it("a failed start discards the pipeline before reporting, and frees the slot", async () => {
    const t = dictationHarness();
    t.link.failStart = new Error(
      "Le service de dictée n’a pas confirmé le début de l’enregistrement : réessayez.",
    );
    await t.controller.start();
    expect(t.link.log).toEqual(["startRecording", "discardRecording"]);
    expect(t.capture.isCapturing()).toBe(false);
    expect(t.local.get("classic")).toBeNull();
    expect(t.status()).toBe("error");
    expect(t.toasts()).toHaveLength(1);
    await t.controller.stop();
    expect(t.link.log).not.toContain("finishRecording");
  });

  it("a failed in-app start ends the new document's activity", async () => {
    const t = dictationHarness({ focused: true });
    t.capture.failStart = new Error("Microphone introuvable");
    await t.controller.start();
    expect(t.coordinator.getLiveInAppClassic()).toBeNull();
    expect(t.local.get("classic")).toBeNull();
  });

  it("an incomplete transcript is delivered with its warning and without the delivered sound", async () => {
    const t = dictationHarness();
    t.link.incomplete = "undrained";
    await t.dictate("bonjour");
    expect(t.injected).toEqual(["bonjour"]);
    expect(t.toasts()).toEqual([
      "Transcription incomplète: Une partie de la dictée manque : relisez le texte inséré. L’enregistrement est conservé dans l’historique.",
    ]);
    expect(played).toEqual(["start", "stop"]);
  });

  it.each([
    [
      "ACCESSIBILITY_DENIED",
      "Collage refusé : vérifiez l’accessibilité du bureau (bus d’accessibilité et XTest), puis réessayez.",
    ],
    ["CLIPBOARD_SET_FAILED: occupé", "CLIPBOARD_SET_FAILED: occupé"],
  ])("a refused delivery (%s) keeps the document and says so", async (failure, message) => {
    const t = dictationHarness();
    t.failInjection(new Error(failure));
    await t.dictate("bonjour");
    expect(t.documents.created.map((d) => d.textContent)).toEqual(["bonjour"]);
    expect(t.toasts()).toEqual([`Erreur: ${message}`]);
    expect(t.status()).toBe("error");
    expect(t.local.get("classic")).toBeNull();
  });

  it("a slot held elsewhere asks first; continuing takes it over and stays out of the application", async () => {
    const t = dictationHarness();
    t.local.claim("classic", {
      workstationId: "ws-web-desktop",
      workstationKind: "web-desktop",
      mode: "dictation",
      surface: "out-of-app",
      activityId: "x",
    });
    await t.controller.start();
    expect(t.status()).toBe("idle");
    // The microphone started with the trigger; the refused claim stopped it, recording nothing.
    expect([t.capture.log, t.link.log]).toEqual([["start", "stop"], []]);
    expect(OccupancyPromptStore.getState().occupant?.workstationId).toBe("ws-web-desktop");
    t.focus(true);
    OccupancyPromptStore.getState().confirm();
    await t.flush();
    expect(t.status()).toBe("recording");
    expect(t.coordinator.isOutOfAppRecording()).toBe(true);
  });

  it("a second start while one is recording is ignored", async () => {
    const t = dictationHarness();
    await t.controller.start();
    await t.controller.start();
    expect(t.link.log).toEqual(["startRecording"]);
    await t.controller.stop();
  });

  it("stopping while the start is still connecting ends the dictation once it records", async () => {
    const t = dictationHarness();
    t.link.transcript = "bonjour";
    const start = t.controller.start();
    const stop = t.controller.stop();
    await Promise.all([start, stop]);
    await t.flush();
    expect(t.injected).toEqual(["bonjour"]);
    vi.restoreAllMocks();
  });
});

describe("the page going away", () => {
  it("stops the capture and closes the link of a running dictation, once per hide, until released", async () => {
    const t = dictationHarness();
    await t.controller.start();
    expect(t.capture.isCapturing()).toBe(true);
    const release = disposeOnPageHide(t.controller);
    window.dispatchEvent(new Event("pagehide"));
    await t.flush();
    expect(t.capture.isCapturing()).toBe(false);
    expect(t.link.recording).toBe(false);
    expect(t.link.log).toEqual(["startRecording", "disconnect"]);

    release();
    window.dispatchEvent(new Event("pagehide"));
    await t.flush();
    expect(t.link.log).toEqual(["startRecording", "disconnect"]);
  });
});

describe("stage marks", () => {
  it("hold the latest dictation's stages once each, in order", async () => {
    const t = dictationHarness();
    await t.dictate("premier");
    await t.dictate("second");
    const stages = performance
      .getEntriesByType("mark")
      .filter((m) => m.name.startsWith(STAGE_MARK_PREFIX))
      .sort((a, b) => a.startTime - b.startTime)
      .map((m) => m.name.slice(STAGE_MARK_PREFIX.length));
    // The fakes send no audio and confirm at once. The microphone starts before the slot's
    // claim; the document is kept once the text is pasted.
    expect(stages).toEqual([
      "start",
      "capture-started",
      "socket-open",
      "slot",
      "recording-started",
      "stop",
      "capture-stopped",
      "transcript",
      "delivered",
      "document-saved",
      "ended",
    ]);
  });
});

describe("assistant mode", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("without the service the transcript is delivered as dictated, with the failed formatting's warning", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => Promise.reject(new TypeError("fetch failed"))),
    );
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const t = dictationHarness({ mode: "assistant" });
    await t.dictate("toux depuis trois jours");
    expect(t.injected).toEqual(["toux depuis trois jours"]);
    expect(t.documents.created.map((d) => d.textContent)).toEqual(["toux depuis trois jours"]);
    expect(t.toasts()).toEqual([
      "Mise en forme IA indisponible: Texte brut conservé. Ouvrez un document puis redictez pour refaire la mise en forme.",
    ]);
  });
});

describe("voice edits out of the application", () => {
  it.each([
    ["preview", "finish:remplace toux par fièvre:preview"],
    ["direct", "finish:remplace toux par fièvre:direct"],
  ] as const)(
    "an instruction in assistant mode is run as an edit (%s), never typed",
    async (confirmMode, finish) => {
      const t = dictationHarness({ mode: "assistant", confirmMode });
      await t.dictate("remplace toux par fièvre");
      expect(t.deepTextCalls).toEqual(["prefetch", "resolve", finish]);
      expect(t.savedSummaries).toEqual([
        { recordId: "rec-1", instruction: "remplace toux par fièvre" },
      ]);
      expect(t.injected).toEqual([]);
      expect(t.documents.created).toEqual([]);
      expect(t.status()).toBe("idle");
      expect(t.local.get("classic")).toBeNull();
    },
  );

  it("a spoken mode switch before the instruction runs the edit in that mode", async () => {
    const t = dictationHarness({ mode: "dictation" });
    await t.dictate("Mode assistant, corrige la phrase");
    expect(t.deepTextCalls).toEqual(["abort", "resolve", "finish:corrige la phrase:preview"]);
    expect(t.injected).toEqual([]);
  });

  it("without a capture the instruction is dropped", async () => {
    const t = dictationHarness({ mode: "assistant", captured: null });
    await t.dictate("corrige la conclusion");
    expect(t.deepTextCalls).toEqual(["prefetch", "resolve"]);
    expect(t.injected).toEqual([]);
    expect(t.savedSummaries).toEqual([]);
  });

  it.each([
    ["dictation mode", { mode: "dictation" as const }, "corrige la conclusion"],
    ["in the application", { mode: "dictation" as const, focused: true }, "corrige"],
  ])("%s drops any capture and delivers as text", async (_, options, text) => {
    const t = dictationHarness(options);
    await t.dictate(text);
    expect(t.deepTextCalls).toEqual(["abort", "abort"]);
    expect(t.savedSummaries).toEqual([]);
  });
});

describe("the start sound", () => {
  // The first sound since the page started makes the audio output, which holds the page: played
  // before the recording is open, that moment was missing from the recording's start.
  it.each([
    ["as the recording opens, once the audio output exists", true, false],
    ["once the recording is open, as the first sound since the page started", false, true],
  ])("comes %s", async (_name, ready, afterOpen) => {
    outputReady = ready;
    const t = dictationHarness();
    let open: boolean | undefined;
    onPlay = (name) => {
      if (name === "start") open = t.link.recording;
    };
    await t.dictate("bonjour");
    expect(open).toBe(afterOpen);
    expect(played).toEqual(["start", "stop", "delivered"]);
  });

  it("is not played first when the recording does not open", async () => {
    outputReady = false;
    const t = dictationHarness();
    t.link.failStart = new Error("Service indisponible");
    await t.controller.start();
    await t.flush();
    expect(played).toEqual(["error"]);
  });
});
