import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../account";
import { SYSTEM_AUDIO_UNAVAILABLE } from "../audio";
import type { Toast } from "../shared/ui";
import { AmbientController, deliverObservation, type AmbientControllerDeps } from "./controller";
import { AmbientSessionStore, readAmbientRecovery } from "./session-store";
import { fakeAmbientServices, type FakeScript } from "./testing/ambient-services";

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function harness(script: FakeScript = {}, overrides: Partial<AmbientControllerDeps> = {}) {
  const fake = fakeAmbientServices(script);
  const toasts: Toast[] = [];
  const delivered: string[] = [];
  let clock = 1_000_000;
  const controller = new AmbientController({
    services: fake.services,
    templates: () => [],
    textShortcuts: () => [],
    settings: () => ({
      language: "fr-FR",
      audioInputDeviceId: null,
      ambientWidgetPosition: "bottom-right",
      ambientWidgetMovable: true,
    }),
    loadTeleconsultation: async () => false,
    saveTeleconsultation: () => undefined,
    toast: (notice) => toasts.push(notice),
    now: () => clock,
    confirm: () => true,
    deliver: async (text) => {
      delivered.push(text);
      return { delivered: true };
    },
    abandonActivity: async () => undefined,
    notify: async () => undefined,
    invalidateRecord: () => undefined,
    bumpDictationHistory: () => undefined,
    inMainWindow: () => false,
    widget: () => null,
    ...overrides,
  });
  return {
    ...fake,
    controller,
    toasts,
    delivered,
    state: () => AmbientSessionStore.getState(),
    advance: (ms: number) => (clock += ms),
  };
}

/** A consultation delivered with "Obs: Toux depuis hier.". */
async function succeeded(h: ReturnType<typeof harness>) {
  await h.controller.start();
  h.advance(5_000);
  await h.controller.finish();
  expect(h.state().status).toBe("success");
  h.delivered.length = 0;
}

const clipboard = { writeText: vi.fn(async () => undefined) };

beforeEach(() => {
  localStorage.clear();
  AmbientSessionStore.getState().cancelToIdle();
  clipboard.writeText.mockClear();
  Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
});
afterEach(() => vi.restoreAllMocks());

describe("AmbientController", () => {
  it("listens, transcribes, writes and delivers one observation", async () => {
    const h = harness();
    await h.controller.start();
    expect(h.state()).toMatchObject({ status: "listening", recordingSessionId: "sess-1" });
    h.advance(5_400);
    await h.controller.finish();
    expect(h.state()).toMatchObject({
      status: "success",
      durationSec: 5,
      rawTranscript: "Toux depuis hier.",
      observationText: "Obs: Toux depuis hier.",
      recordId: "rec-1",
    });
    expect(h.delivered).toEqual(["Obs: Toux depuis hier."]);
    expect(h.log).toEqual([
      "capture start default false",
      "capture stop",
      "finish ambient_transcription",
      "save rec-1",
    ]);
    expect(readAmbientRecovery()).toBeNull();
  });

  it("delivers once for two quick regenerations", async () => {
    const answers = [deferred<{ observationText: string }>()];
    let calls = 0;
    const h = harness({
      generate: async () =>
        calls++ === 0 ? { observationText: "Première." } : answers[0]!.promise,
    });
    await succeeded(h);
    const first = h.controller.regenerate();
    const second = h.controller.regenerate();
    answers[0]!.resolve({ observationText: "Régénérée." });
    await Promise.all([first, second]);
    expect(h.delivered).toEqual(["Régénérée."]);
    expect(h.state()).toMatchObject({ status: "success", observationText: "Régénérée." });
  });

  it.each([
    ["404", new ApiError(404, "Not found")],
    ["501", new ApiError(501, "AI_UNSUPPORTED")],
    ["a network failure", new TypeError("Failed to fetch")],
  ])("refuses a refinement answered with %s and changes nothing", async (_name, error) => {
    const h = harness({
      refine: async () => {
        throw error;
      },
    });
    await succeeded(h);
    const before = h.state().historyVersion;
    expect(await h.controller.sendInstruction("rédige une conclusion")).toBe(false);
    expect(h.state()).toMatchObject({
      observationText: "Obs: Toux depuis hier.",
      instructionFeedback: "rejected",
      instructionSending: false,
      historyVersion: before,
      clipboardCopiedAt: null,
    });
    expect(h.log.filter((line) => line.startsWith("save"))).toEqual(["save rec-1"]);
    expect(clipboard.writeText).not.toHaveBeenCalled();
    expect(h.toasts.at(-1)).toMatchObject({ title: "Instruction refusée", variant: "destructive" });
  });

  it("applies a refinement: replaced, saved and copied", async () => {
    const h = harness({ refine: async () => ({ observationText: "Fièvre depuis hier." }) });
    await succeeded(h);
    expect(await h.controller.sendInstruction("remplace toux par fièvre")).toBe(true);
    expect(h.state()).toMatchObject({
      observationText: "Fièvre depuis hier.",
      instructionFeedback: "accepted",
    });
    expect(h.log.at(-1)).toBe("save rec-1");
    expect(clipboard.writeText).toHaveBeenCalledWith("Fièvre depuis hier.");
  });

  it("stops the capture on a capture error and keeps the session for a retry", async () => {
    const h = harness();
    await h.controller.start();
    h.failCapture(new Error("Micro débranché"));
    expect(h.state()).toMatchObject({
      status: "error",
      errorMessage: "Micro débranché",
      recordingSessionId: "sess-1",
    });
    expect(h.log).toEqual(["capture start default false", "capture stop"]);
    expect(readAmbientRecovery()?.recordingSessionId).toBe("sess-1");
    await h.controller.retry();
    expect(h.log.slice(2)).toEqual(["retry ambient_transcription sess-1", "save rec-1"]);
    expect(h.state().status).toBe("success");
  });

  it("only warns when the computer's sound is missing", async () => {
    const h = harness();
    await h.controller.start();
    const missing = new Error("Pas de son de l’ordinateur");
    missing.name = SYSTEM_AUDIO_UNAVAILABLE;
    h.failCapture(missing);
    expect(h.state().status).toBe("listening");
    expect(h.log).toEqual(["capture start default false"]);
    expect(h.toasts).toEqual([
      { title: "Téléconsultation", description: missing.message, variant: "destructive" },
    ]);
  });

  it("fails at once when nothing was recorded", async () => {
    const h = harness({
      finish: async () => {
        throw new Error("Aucun son n’a été transmis pendant la dictée : le micro n’a rien capté.");
      },
    });
    await h.controller.start();
    h.advance(400);
    await h.controller.finish();
    expect(h.state()).toMatchObject({ status: "error", durationSec: 0 });
    expect(h.waits).toEqual([]);
  });

  it("drops the result of a generation cancelled with a kept session", async () => {
    const transcript = deferred<string>();
    const h = harness({ finish: () => transcript.promise });
    await h.controller.start();
    const finishing = h.controller.finish();
    await h.controller.cancel();
    expect(h.state()).toMatchObject({
      status: "error",
      errorMessage: "Génération interrompue. Vous pouvez relancer la transcription.",
    });
    transcript.resolve("Toux.");
    await finishing;
    expect(h.delivered).toEqual([]);
    expect(h.state().status).toBe("idle");
  });

  it.each([
    [20_000, false],
    [31_000, true],
  ])("asks before abandoning %i ms of listening: %s", async (ms, asks) => {
    const confirm = vi.fn(() => false);
    const h = harness({}, { confirm });
    await h.controller.start();
    h.advance(ms);
    await h.controller.cancel();
    expect(confirm).toHaveBeenCalledTimes(asks ? 1 : 0);
    expect(h.state().status).toBe(asks ? "listening" : "idle");
  });

  it.each([
    ["shows the widget, which starts it", async () => undefined, ["show true false"], "idle"],
    [
      "starts here when the widget cannot show",
      async () => Promise.reject(new Error("x")),
      ["show true false"],
      "listening",
    ],
  ])("in the main window, the toggle %s", async (_name, show, calls, status) => {
    const shown: string[] = [];
    const h = harness(
      {},
      {
        inMainWindow: () => true,
        widget: () => ({
          show: (options) => {
            shown.push(`show ${options.autoStart} ${options.forcePosition}`);
            return show();
          },
          deliverToMain: () => undefined,
        }),
      },
    );
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await h.controller.toggle();
    expect(shown).toEqual(calls);
    expect(h.state().status).toBe(status);
  });

  it("switches the computer's sound while listening, and says when it cannot", async () => {
    const h = harness();
    await h.controller.start();
    await h.controller.setTeleconsult(true);
    expect(h.state().listeningSystemAudio).toBe(true);
    expect(h.log.at(-1)).toBe("capture start default true");
    vi.mocked(h.services.audioCapture.start).mockRejectedValueOnce(new Error(""));
    await h.controller.setTeleconsult(true);
    expect(h.state().listeningSystemAudio).toBe(false);
    expect(h.toasts.at(-1)).toEqual({
      title: "Téléconsultation",
      description: "Impossible de capter le son de l’ordinateur. Réessayez.",
      variant: "destructive",
    });
  });

  it("comes back in error with the kept recording after a reload", () => {
    localStorage.setItem(
      "orvane:ambient-recover",
      '{"recordingSessionId":"sess-9","durationSec":12,"modelName":"SOAP"}',
    );
    harness().controller.restoreRecoverable();
    expect(AmbientSessionStore.getState()).toMatchObject({
      status: "error",
      recordingSessionId: "sess-9",
      durationSec: 12,
      modelName: "SOAP",
      errorMessage:
        "La transcription précédente a échoué. L’enregistrement est encore disponible : vous pouvez relancer.",
    });
  });
});

describe("deliverObservation", () => {
  const never = async () => false;
  it.each([
    ["the live consultation", { finishLive: async () => true }, true, []],
    ["the open document", { insert: vi.fn(async () => true) }, true, []],
    ["a new document from the main window", {}, false, ["queue", "new document"]],
    ["the main window from the widget", { inWidgetPage: () => true }, false, ["queue", "to main"]],
  ])("hands the observation to %s", async (_name, overrides, delivered, steps) => {
    const log: string[] = [];
    const result = await deliverObservation("Obs.", "rec-1", {
      finishLive: never,
      insert: never,
      queue: () => log.push("queue"),
      inWidgetPage: () => false,
      openNewDocument: async () => void log.push("new document"),
      handToMain: () => log.push("to main"),
      playDelivered: () => log.push("sound"),
      sounds: () => false,
      ...overrides,
    });
    expect(result).toEqual({ copiedAt: null, delivered });
    expect(log).toEqual(steps);
  });
});
