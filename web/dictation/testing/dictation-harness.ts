import type { AudioCapture, AudioErrorCallback, AudioLevelCallback } from "../../audio";
import type { CapturedContext } from "../../deep-text";
import type { DeliveryNotice } from "../../delivery";
import type { DeepTextConfirmMode, DictationMode } from "../../shared/settings";
import { ToastStore } from "../../shared/ui";
import type { DocumentInput, DocumentRecord } from "../../workspace";
import { ActivityRepository } from "../activity";
import { DictationController, type ControllerLink } from "../dictation-controller";
import type { DeepTextCapture } from "../deep-text-capture";
import { DictationStore } from "../dictation-store";
import { LocalOccupancy, OccupancyClient } from "../occupancy";
import { buildRecordingCoordinator } from "../recording-coordinator";
import type { LinkCallbacks, TranscriptIncompleteReason } from "../transcription-link";

/** A capture that records what it was asked. */
export class FakeCapture implements AudioCapture {
  capturing = false;
  onErrorCb: AudioErrorCallback | null = null;
  onLevelCb: AudioLevelCallback | null = null;
  failStart: Error | null = null;
  /** Reported through the error callback as soon as the capture is asked to start. */
  errorOnStart: Error | null = null;
  log: string[] = [];
  async start() {
    this.log.push("start");
    if (this.errorOnStart) this.onErrorCb?.(this.errorOnStart);
    if (this.failStart) throw this.failStart;
    this.capturing = true;
  }
  async stop() {
    this.log.push("stop");
    this.capturing = false;
  }
  pause() {}
  resume() {}
  onAudioData() {}
  onAudioLevel(cb: AudioLevelCallback) {
    this.onLevelCb = cb;
  }
  onError(cb: AudioErrorCallback) {
    this.onErrorCb = cb;
  }
  onWarning() {}
  isCapturing() {
    return this.capturing;
  }
}

/** A link whose service answers at once with the scripted transcript. */
export class FakeLink implements ControllerLink {
  callbacks: LinkCallbacks = {};
  transcript = "";
  incomplete: TranscriptIncompleteReason | null = null;
  failStart: Error | null = null;
  failFinish: Error | null = null;
  recording = false;
  log: string[] = [];
  async connect(callbacks: LinkCallbacks = {}) {
    this.callbacks = callbacks;
  }
  async startRecording() {
    this.log.push("startRecording");
    if (this.failStart) throw this.failStart;
    this.recording = true;
  }
  sendAudio() {}
  async finishRecording() {
    this.log.push("finishRecording");
    this.recording = false;
    if (this.failFinish) throw this.failFinish;
    return this.transcript;
  }
  async discardRecording() {
    this.log.push("discardRecording");
    this.recording = false;
  }
  disconnect() {
    this.log.push("disconnect");
    this.recording = false;
  }
  getLastDictationRecordId() {
    return "rec-1";
  }
  getLastTranscriptIncomplete() {
    return this.incomplete;
  }
}

export class FakeDocuments {
  created: DocumentRecord[] = [];
  private readonly docs = new Map<string, DocumentRecord>();
  async create(input: DocumentInput): Promise<DocumentRecord> {
    const doc = {
      id: `doc-${this.created.length + 1}`,
      documentType: "orvane",
      title: input.title ?? "",
      textContent: input.textContent ?? "",
      htmlContent: input.htmlContent ?? "",
      createdAt: "",
      updatedAt: "",
      status: "draft",
    } as DocumentRecord;
    this.created.push(doc);
    this.docs.set(doc.id, doc);
    return { ...doc };
  }
  async get(id: string) {
    const doc = this.docs.get(id);
    if (!doc) throw new Error("Document introuvable");
    return { ...doc };
  }
  async update(id: string, patch: Partial<DocumentRecord>) {
    const doc = { ...(await this.get(id)), ...patch };
    this.docs.set(id, doc);
    return doc;
  }
}

export interface HarnessOptions {
  focused?: boolean;
  caretInjection?: boolean;
  mode?: DictationMode;
  confirmMode?: DeepTextConfirmMode;
  /** What the voice edit's capture finds; null: nothing readable. */
  captured?: CapturedContext | null;
}

/** A voice edit over nothing: it notes each call and applies what it is asked. */
function fakeDeepText(calls: string[], captured: CapturedContext | null): DeepTextCapture {
  return {
    prefetchCapture: async () => void calls.push("prefetch"),
    captureNow: async () => captured,
    resolveCapture: async () => {
      calls.push("resolve");
      return captured;
    },
    finish: async (_captured, instruction, confirm) => {
      calls.push(`finish:${instruction}:${confirm ? "preview" : "direct"}`);
      const edits = [{ anchorBefore: "", oldText: "toux", newText: "fièvre" }];
      return { status: "applied", applied: 1, edits };
    },
    abort: () => void calls.push("abort"),
  };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

/** The controller over fakes, driven in the words of the user. */
export function dictationHarness(options: HarnessOptions = {}) {
  const capture = new FakeCapture();
  const link = new FakeLink();
  const documents = new FakeDocuments();
  const local = new LocalOccupancy();
  const occupancy = new OccupancyClient({ hasAccessToken: () => false, local });
  const coordinator = buildRecordingCoordinator({
    workstation: { id: "ws-tauri", kind: "tauri" },
    documents,
    activities: new ActivityRepository(),
    occupancy,
  });
  const injected: string[] = [];
  let failInject: Error | null = null;
  const notices: DeliveryNotice[] = [];
  let failNotice: Error | null = null;
  let focused = options.focused ?? false;
  let mode: DictationMode = options.mode ?? "dictation";
  const deepTextCalls: string[] = [];
  const savedSummaries: { recordId: string | null | undefined; instruction: string }[] = [];
  const captured =
    options.captured === undefined
      ? { context: { window: "Motif : toux.", caret: 0 }, mode: "AXValue" }
      : options.captured;
  const controller = new DictationController({
    capture,
    link,
    coordinator,
    documents,
    injector: {
      inject: async (text) => {
        if (failInject) throw failInject;
        injected.push(text);
      },
    },
    isAppFocused: () => focused,
    caretInjection: () => options.caretInjection ?? true,
    settings: () => ({
      mode,
      language: "fr-FR",
      audioInputDeviceId: null,
      dictationSounds: true,
      systemAudioMode: "off",
      deepTextConfirmMode: options.confirmMode ?? "preview",
      setMode: (next) => (mode = next),
      toggleMode: () => (mode = mode === "assistant" ? "dictation" : "assistant"),
    }),
    deepText: fakeDeepText(deepTextCalls, captured),
    confirmation: () => async () => true,
    saveEditSummary: async (recordId, instruction) => {
      savedSummaries.push({ recordId, instruction });
    },
    showDeliveryNotice: async (notice) => {
      if (failNotice) throw failNotice;
      notices.push(notice);
    },
  });
  DictationStore.setState({
    status: "idle",
    errorMessage: null,
    partialTranscript: "",
    audioLevel: 0,
  });
  ToastStore.setState({ toasts: [] });

  return {
    controller,
    capture,
    link,
    documents,
    coordinator,
    local,
    injected,
    deepTextCalls,
    savedSummaries,
    flush,
    focus: (value: boolean) => (focused = value),
    failInjection: (error: Error | null) => (failInject = error),
    /** The overlay's notices after a paste into another application. */
    notices,
    failNotice: (error: Error | null) => (failNotice = error),
    /** A complete push-to-talk dictation whose transcript is `text`. */
    async dictate(text: string) {
      link.transcript = text;
      await controller.start();
      await controller.stop();
      await flush();
    },
    async pressShortcut() {
      await controller.toggle();
      await flush();
    },
    status: () => DictationStore.getState().status,
    toasts: () =>
      ToastStore.getState().toasts.map((t) => `${String(t.title)}: ${String(t.description ?? "")}`),
  };
}
