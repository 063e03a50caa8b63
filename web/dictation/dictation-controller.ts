import { AudioCaptureSelector, type AudioCapture } from "../audio";
import {
  createTextInjector,
  deliveryNotice,
  dictationErrorMessage,
  isAppFocused,
  startWindowFocusTracking,
  type DeliveryNotice,
  type TextInjector,
} from "../delivery";
import { FeatureFlags } from "../shared/platform";
import { SettingsStore, type DictationMode, type DictationSettings } from "../shared/settings";
import { toast } from "../shared/ui";
import {
  documentErrorMessage,
  documentRepository,
  DocumentStore,
  formatAssistantEditSummary,
  historyClient,
  isEffectiveEdit,
  linkRecordToDocument,
  plainTextToHtml,
  publishLocalEvent,
  UNTITLED_TITLE,
  type AppliedEdit,
  type DocumentInput,
  type DocumentRecord,
} from "../workspace";
import type { ActivityMode } from "./activity";
import {
  beginCapture,
  connectPipeline,
  finishCapturePipeline,
  openRecording,
  startCapturePipeline,
  type CaptureStartOptions,
} from "./capture-pipeline";
import { DictationStore } from "./dictation-store";
import { markDictationStage } from "./stage-marks";
import { applyLivePartial, finishLiveAiActivity, finishLiveDictation } from "./live-activity";
import { summaryOf } from "./activity-list";
import { OccupancyPromptStore } from "./occupancy-prompt";
import { setAssistantStage } from "./assistant-session";
import {
  assistantWarningText,
  finishDictationText,
  FINISHING_TEXTS,
  overlayNoticeOf,
  retryAssistantFormatting,
  type DictationOutcome,
} from "./text-finishing";
import { deliverToOpenDocument, getOpenDocumentHandle } from "./open-document";
import { applySystemAudioDucking, restoreSystemAudio } from "../system-audio";
import {
  emitOverlayLevel,
  followOverlaySettings,
  notifyOverlayModeSwitch,
  currentOverlayState,
  showOverlayDeliveryNotice,
  showOverlayError,
  syncOverlay,
} from "./overlay";
import {
  armConfirmShortcuts,
  armVoiceConfirm,
  buildEditPreview,
  CONFIRM_TIMEOUT_MS,
  createAbandonListening,
  isEditInstruction,
  observeInsertedText,
  onConfirmBus,
  parseSpokenMode,
  runEditConfirmation,
  summarizeEdits,
  type ConfirmEdits,
} from "../deep-text";
import {
  hideOverlayConfirmPreview,
  LEVEL_INTERVAL_MS,
  showOverlayConfirmPreview,
} from "../windows";
import { createDeepTextCapture, type DeepTextCapture } from "./deep-text-capture";
import {
  getRecordingCoordinator,
  railTabForMode,
  startFailureText,
  type RecordingCoordinator,
} from "./recording-coordinator";
import {
  playDeliveredSound,
  playErrorSound,
  playModeSwitchSound,
  playStartSound,
  playStopSound,
  preloadSounds,
  soundOutputReady,
} from "./sounds";
import { DICTATION_LOG, DICTATION_TEXTS, LINK_TEXTS, OCCUPANCY_CONFLICT_TEXT } from "./texts";
import { TranscriptionLink, type RecordKind } from "./transcription-link";
import { NothingSentError } from "./errors";

/** What the controller uses of its link. */
export type ControllerLink = Pick<
  TranscriptionLink,
  | "connect"
  | "startRecording"
  | "sendAudio"
  | "finishRecording"
  | "discardRecording"
  | "disconnect"
  | "getLastDictationRecordId"
  | "getLastTranscriptIncomplete"
>;

// The main window's single capture, link and injector.
export const mainAudioCapture: AudioCapture = new AudioCaptureSelector();
export const mainTranscriptionLink = new TranscriptionLink();
export const mainTextInjector: TextInjector = createTextInjector();

export const startMainPipeline = startCapturePipeline(mainAudioCapture, mainTranscriptionLink);
export const finishMainPipeline = finishCapturePipeline(mainAudioCapture, mainTranscriptionLink);

/** Leaves nothing running after a start that failed or a dictation that ended in error. */
export function discardPipeline(
  capture: AudioCapture,
  link: Pick<ControllerLink, "discardRecording">,
) {
  return async (): Promise<void> => {
    await capture.stop().catch(() => undefined);
    await link.discardRecording().catch(() => undefined);
  };
}
export const discardMainPipeline = createAbandonListening(mainAudioCapture, mainTranscriptionLink);

/** The preview-and-confirm step of a voice edit, over the main window's overlay and pipeline. */
export function mainEditConfirmation(
  settings: Pick<DictationSettings, "audioInputDeviceId" | "language">,
): ConfirmEdits {
  return (edits, windowText) => {
    const state = () => ({ ...currentOverlayState(), status: "idle" as const });
    return runEditConfirmation(edits, {
      summarize: summarizeEdits,
      showPreview: (summary) =>
        showOverlayConfirmPreview(
          state(),
          summary,
          buildEditPreview(edits, windowText),
          edits.filter(isEffectiveEdit).length,
        ),
      hidePreview: () => hideOverlayConfirmPreview(state()),
      armKeys: (decide) => armConfirmShortcuts(decide),
      armVoice: (decide) =>
        armVoiceConfirm(decide, settings.audioInputDeviceId ?? undefined, settings.language, {
          start: startMainPipeline,
          discard: discardMainPipeline,
          stopCapture: () => mainAudioCapture.stop(),
        }),
      armBus: onConfirmBus,
      timeoutMs: CONFIRM_TIMEOUT_MS,
    });
  };
}

export interface DocumentCreator {
  create(input: DocumentInput): Promise<DocumentRecord>;
}

/** Saves an out-of-app dictation as a new document and links its record to it. */
export async function createOutOfAppDocument(
  documents: DocumentCreator,
  input: { text: string; recordId?: string | null; mode: DictationMode },
): Promise<DocumentRecord | null> {
  const text = input.text.trim();
  if (!text) return null;
  const document = await documents.create({
    title: UNTITLED_TITLE,
    textContent: text,
    htmlContent: plainTextToHtml(text),
  });
  if (document.id && input.recordId) {
    void linkRecordToDocument(input.recordId, {
      documentId: document.id,
      documentTitle: document.title,
      kind: input.mode === "assistant" ? "assistant" : "voice_dictation",
      summary: summaryOf(text),
    });
  }
  return document;
}

export type { AppliedEdit };

/** Records what a voice edit changed in another application; a failure is only logged. */
export async function saveDeepTextEditSummary(
  recordId: string | null | undefined,
  instruction: string,
  edits: readonly AppliedEdit[],
  format: (
    instruction: string,
    edits: readonly AppliedEdit[],
  ) => string = formatAssistantEditSummary,
): Promise<void> {
  if (!recordId || !instruction.trim() || edits.length === 0) return;
  try {
    await historyClient.update(recordId, {
      finalText: format(instruction, edits),
      mode: "assistant",
    });
    DictationStore.getState().bumpHistoryVersion();
  } catch {
    console.warn(DICTATION_LOG.deepTextSummaryFailed);
  }
}

export type OpenActivityHandler = (
  documentId: string,
  state: { activityId: string; railTab: "consultation" | "dictation" },
) => void;

let openActivityHandler: OpenActivityHandler | null = null;

export function setOpenActivityHandler(handler: OpenActivityHandler | null): void {
  openActivityHandler = handler;
}

export function openActivityDocument(
  documentId: string,
  activityId: string,
  mode: ActivityMode,
): void {
  openActivityHandler?.(documentId, { activityId, railTab: railTabForMode(mode) });
}

function messageOf(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  return typeof error === "string" && error ? error : fallback;
}

const ACCESSIBILITY_DENIED = "ACCESSIBILITY_DENIED";
/** A dictation shorter than this that captured nothing was a press too short, not a silent microphone. */
const SHORT_PRESS_MS = 1_000;

export interface ControllerDeps {
  capture: AudioCapture;
  link: ControllerLink;
  coordinator: RecordingCoordinator;
  documents: DocumentCreator;
  injector: TextInjector;
  isAppFocused: () => boolean;
  caretInjection: () => boolean;
  settings: () => Pick<
    DictationSettings,
    | "mode"
    | "language"
    | "audioInputDeviceId"
    | "dictationSounds"
    | "systemAudioMode"
    | "deepTextConfirmMode"
  > & { setMode: (mode: DictationMode) => void; toggleMode: () => void };
  deepText: DeepTextCapture;
  confirmation: (
    settings: Pick<DictationSettings, "audioInputDeviceId" | "language">,
  ) => ConfirmEdits;
  saveEditSummary: typeof saveDeepTextEditSummary;
  /** The overlay's word after a paste into another application. */
  showDeliveryNotice: (notice: DeliveryNotice) => Promise<void>;
}

function pageDeps(): ControllerDeps {
  return {
    capture: mainAudioCapture,
    link: mainTranscriptionLink,
    coordinator: getRecordingCoordinator(),
    documents: documentRepository,
    injector: mainTextInjector,
    isAppFocused,
    caretInjection: () => FeatureFlags.caretInjection,
    settings: () => SettingsStore.getState(),
    deepText: createDeepTextCapture({ overlayState: currentOverlayState }),
    confirmation: mainEditConfirmation,
    saveEditSummary: saveDeepTextEditSummary,
    showDeliveryNotice: showOverlayDeliveryNotice,
  };
}

const destructive = (title: string, description: string) =>
  toast({ variant: "destructive", title, description });

/** The finishing's warning; a failed formatting in the application can be run again. */
function warnOfOutcome(outcome: DictationOutcome, transcript: string, outOfApp: boolean): void {
  if (!outcome.warning) return;
  const canRetry =
    outcome.warning === "assistant-failed" && !outOfApp && getOpenDocumentHandle() !== null;
  const { title, text } = assistantWarningText(
    outcome.warning,
    outcome.warning !== "assistant-failed" || canRetry,
  );
  toast({
    variant: "destructive",
    title,
    description: text,
    action: canRetry
      ? {
          label: FINISHING_TEXTS.retryAction,
          onClick: () => void retryAssistantFormatting(transcript, outcome.recordId),
        }
      : undefined,
  });
}

/** Turns a trigger into one complete dictation: target, slot, recording, transcript, delivery. */
export class DictationController {
  private pendingStart: Promise<boolean> | null = null;
  private startedOutOfApp = false;
  private outOfAppActivityId: string | null = null;
  private stealOnNextStart = false;
  private forceOutOfAppOnNextStart = false;
  /** Each dictation's number; reports of an ended one are dropped. */
  private generation = 0;
  private endedByError = new Set<number>();
  private stopping = false;
  /** When the latest dictation was asked for. */
  private startedAt = 0;
  private levelPeak = 0;
  private levelShownAt = 0;
  private readonly deps: ControllerDeps;

  constructor(deps: Partial<ControllerDeps> = {}) {
    this.deps = { ...pageDeps(), ...deps };
  }

  get status() {
    return DictationStore.getState().status;
  }

  private sounds(): boolean {
    return this.deps.settings().dictationSounds;
  }

  toggle = (): Promise<void> => {
    const status = this.status;
    if (status === "recording") return this.stop();
    if (status === "processing") return Promise.resolve();
    return this.start();
  };

  pushToTalkDown = (): Promise<void> => this.start();
  pushToTalkUp = (): Promise<void> => this.stop();

  switchMode = (source: "ui" | "global" = "ui"): void => {
    const settings = this.deps.settings();
    settings.toggleMode();
    if (this.sounds()) playModeSwitchSound();
    syncOverlay();
    if (source === "global") notifyOverlayModeSwitch();
  };

  start = async (): Promise<void> => {
    if (this.status === "recording" || this.status === "processing" || this.pendingStart) return;
    markDictationStage("start");
    this.startedAt = Date.now();
    const running = this.startDictation();
    this.pendingStart = running;
    try {
      await running;
    } finally {
      if (this.pendingStart === running) this.pendingStart = null;
    }
  };

  private async startDictation(): Promise<boolean> {
    const { capture, link } = this.deps;
    const settings = this.deps.settings();
    const generation = ++this.generation;
    const options = this.callbacks(generation, settings);
    // The microphone and the socket first: what is said from the key press on is kept while the
    // slot is claimed and the service answers.
    const early = beginCapture(capture, options);
    const connected = connectPipeline(link, options);
    connected.catch(() => undefined);
    let target;
    try {
      target = await this.claimSlot(settings);
    } catch (error) {
      await capture.stop().catch(() => undefined);
      throw error;
    }
    markDictationStage("slot");
    if (!target || this.endedByError.has(generation)) {
      if (target) await this.failStart(null);
      else await capture.stop().catch(() => undefined);
      return false;
    }
    const { outOfApp, mode } = target;
    this.startedOutOfApp = outOfApp;

    const store = DictationStore.getState();
    store.clearError();
    store.setStatus("recording");
    syncOverlay();
    // The first sound since the page started makes the engine's audio output, which holds the
    // page for a moment: before the recording is open, that moment was lost from its start. That
    // one start sound comes once the recording is open.
    const soundNow = this.sounds() && soundOutputReady();
    if (soundNow) playStartSound();
    try {
      await connected;
      await openRecording(early, link, settings.language);
    } catch (error) {
      await this.failStart(error);
      return false;
    }
    if (!soundNow && this.sounds()) playStartSound();
    // What can wait comes once the microphone runs and the recording exists.
    if (outOfApp && mode === "assistant" && this.deps.caretInjection())
      void this.deps.deepText.prefetchCapture();
    else this.deps.deepText.abort();
    void applySystemAudioDucking(settings.systemAudioMode).catch(() => undefined);
    return true;
  }

  /** Where the dictation goes and the slot it holds; null when it may not start. */
  private async claimSlot(
    settings: ReturnType<ControllerDeps["settings"]>,
  ): Promise<{ outOfApp: boolean; mode: ActivityMode } | null> {
    const { coordinator } = this.deps;
    const liveInApp = coordinator.getLiveInAppClassic();
    const outOfApp = this.forceOutOfAppOnNextStart || (!this.deps.isAppFocused() && !liveInApp);
    this.forceOutOfAppOnNextStart = false;
    const mode: ActivityMode = settings.mode === "assistant" ? "assistant" : "dictation";
    const steal = this.stealOnNextStart;
    this.stealOnNextStart = false;

    if (outOfApp) {
      const result = await coordinator.startOutOfApp(mode, steal ? { stealOccupancy: true } : {});
      if (result.status === "occupancy-conflict") {
        OccupancyPromptStore.getState().requestSteal(result.occupant, () => {
          this.stealOnNextStart = true;
          this.forceOutOfAppOnNextStart = true;
          void this.start();
        });
        return null;
      }
      if (result.status !== "started") {
        destructive(DICTATION_TEXTS.unavailableTitle, DICTATION_TEXTS.alreadyRunning);
        return null;
      }
      this.outOfAppActivityId = result.activityId;
      console.info(DICTATION_LOG.outOfApp);
    } else if (!liveInApp) {
      const open = getOpenDocumentHandle();
      let result;
      try {
        result = await coordinator.startInApp(mode, {
          ...(open ? { documentId: open.documentId } : {}),
          ...(steal ? { stealOccupancy: true } : {}),
        });
      } catch (error) {
        destructive(DICTATION_TEXTS.unavailableTitle, documentErrorMessage(error));
        return null;
      }
      if (result.status === "occupancy-conflict") {
        OccupancyPromptStore.getState().requestSteal(result.occupant, () => {
          this.stealOnNextStart = true;
          void this.start();
        });
        return null;
      }
      if (result.status === "in-app-controls-disabled") {
        destructive(DICTATION_TEXTS.unavailableTitle, startFailureText(result.status));
        return null;
      }
      if (result.status === "started" && !open && result.documentId)
        openActivityDocument(result.documentId, result.activityId, mode);
      if (result.status === "already-recording" && !open) {
        const documentId = coordinator.getActivity(result.activityId)?.documentId;
        if (documentId) openActivityDocument(documentId, result.activityId, mode);
      }
    }
    return { outOfApp, mode };
  }

  private callbacks(
    generation: number,
    settings: ReturnType<ControllerDeps["settings"]>,
  ): CaptureStartOptions {
    return {
      language: settings.language,
      deviceId: settings.audioInputDeviceId,
      onPartial: (text) => {
        if (generation !== this.generation) return;
        DictationStore.getState().setPartialTranscript(text);
        void applyLivePartial(text, this.deps.coordinator).catch(() => undefined);
      },
      onAudioLevel: (level) => {
        if (generation !== this.generation) return;
        // The capture reads a level every 10 ms; pages re-rendered that often fall behind, and
        // a key's release waits in line behind them. The loudest of each 40 ms is shown.
        this.levelPeak = Math.max(this.levelPeak, level);
        const now = Date.now();
        if (now - this.levelShownAt < LEVEL_INTERVAL_MS) return;
        this.levelShownAt = now;
        DictationStore.getState().setAudioLevel(this.levelPeak);
        emitOverlayLevel(this.levelPeak);
        this.levelPeak = 0;
      },
      onConnectionStatus: (status) => {
        if (status === "reconnecting")
          toast({
            title: DICTATION_TEXTS.reconnectingTitle,
            description: DICTATION_TEXTS.reconnecting,
          });
        else if (status === "restored")
          toast({ title: DICTATION_TEXTS.restoredTitle, description: DICTATION_TEXTS.restored });
      },
      onWarning: (warning) => destructive(DICTATION_TEXTS.warningTitle, warning.message),
      onRecordingLimit: (limit) => {
        destructive(DICTATION_TEXTS.limitTitle, limit.message);
        void this.stop();
      },
      onError: (error) => void this.reportError(generation, error),
    };
  }

  /** One error ends its dictation once; its later reports are dropped. */
  private async reportError(generation: number, error: Error): Promise<void> {
    if (this.endedByError.has(generation)) return;
    // The stop road reports its own failure.
    if (this.stopping && generation === this.generation) return;
    this.endedByError.add(generation);
    const message = messageOf(error, LINK_TEXTS.serviceError);
    const wasRecording = generation === this.generation && this.status === "recording";
    const store = DictationStore.getState();
    store.setError(message);
    this.deps.deepText.abort();
    if (this.sounds()) playErrorSound();
    destructive(DICTATION_TEXTS.errorTitle, message);
    void restoreSystemAudio().catch(() => undefined);
    if (this.startedOutOfApp) showOverlayError(message);
    else syncOverlay();
    if (!wasRecording) return;
    await discardPipeline(this.deps.capture, this.deps.link)();
    await this.endLiveInApp("");
    await this.stopOutOfAppActivity();
    this.pendingStart = null;
  }

  private async failStart(error: unknown): Promise<void> {
    // Already reported (for instance a capture error during the start): only clean up.
    const generation = this.generation;
    const reported = this.endedByError.has(generation);
    this.endedByError.add(generation);
    await discardPipeline(this.deps.capture, this.deps.link)();
    void restoreSystemAudio().catch(() => undefined);
    await this.endLiveInApp("");
    await this.stopOutOfAppActivity();
    if (!reported) {
      DictationStore.getState().setError(messageOf(error, DICTATION_TEXTS.startFailed));
      if (this.sounds()) playErrorSound();
      destructive(DICTATION_TEXTS.errorTitle, messageOf(error, DICTATION_TEXTS.startFailed));
    }
    syncOverlay();
  }

  private async endLiveInApp(text: string, recordId?: string | null): Promise<boolean> {
    const live = this.deps.coordinator.getLiveInAppClassic();
    if (!live) return false;
    try {
      if (live.mode === "assistant")
        return await finishLiveAiActivity(text, recordId, {}, this.deps.coordinator);
      return await finishLiveDictation(text, recordId, this.deps.coordinator);
    } catch {
      return false;
    }
  }

  private async stopOutOfAppActivity(): Promise<void> {
    const id = this.outOfAppActivityId;
    this.outOfAppActivityId = null;
    if (id) await this.deps.coordinator.stop(id).catch(() => undefined);
  }

  stop = async (): Promise<void> => {
    markDictationStage("stop");
    const pending = this.pendingStart;
    if (pending && !(await pending)) return;
    if (this.status !== "recording") return;
    this.stopping = true;
    const store = DictationStore.getState();
    const settings = this.deps.settings();
    let overlayShown = false;
    if (this.sounds()) playStopSound();
    void restoreSystemAudio().catch(() => undefined);
    store.setStatus("processing");
    store.setAudioLevel(0);
    setAssistantStage("transcribing");
    syncOverlay();
    const outOfApp = this.startedOutOfApp;
    let archive: (() => Promise<void>) | null = null;
    try {
      const transcript = await finishCapturePipeline(
        this.deps.capture,
        this.deps.link,
      )("voice_dictation" as RecordKind);
      markDictationStage("transcript");
      const incomplete = this.deps.link.getLastTranscriptIncomplete();
      const spoken = parseSpokenMode(transcript);
      if (spoken.mode) settings.setMode(spoken.mode);
      const mode = spoken.mode ?? settings.mode;
      const text = spoken.text;
      if (
        text.trim() &&
        outOfApp &&
        mode === "assistant" &&
        this.deps.caretInjection() &&
        isEditInstruction(text)
      ) {
        // The edit shows its own lines on the overlay.
        overlayShown = true;
        await this.runVoiceEdit(text, settings);
        return;
      }
      this.deps.deepText.abort();
      if (!text.trim()) {
        store.bumpHistoryVersion();
        await this.endLiveInApp("");
        overlayShown = this.tellNothingInserted(DICTATION_TEXTS.noSpeech, DICTATION_LOG.noSpeech);
        return;
      }
      const recordId = this.deps.link.getLastDictationRecordId();
      const live = this.deps.coordinator.getLiveInAppClassic();
      if (live?.mode === "assistant" || mode === "assistant") setAssistantStage("structuring");
      const outcome = await finishDictationText({ recordId, mode, rawText: text });
      warnOfOutcome(outcome, text, outOfApp);
      const notice = overlayNoticeOf(outcome.warning);
      if (notice) {
        showOverlayError(notice);
        overlayShown = true;
      }
      // Kept once the paste is done, whether or not it worked: the text reaches the
      // practitioner first, and a failed paste still leaves it in a document.
      if (outOfApp && outcome.warning !== "assistant-rejected") {
        const keep = (outcome.document || outcome.delta || text).trim();
        archive = () => this.archiveOutOfApp(keep, recordId, mode);
      }
      let delivered = false;
      if (live?.mode === "assistant")
        delivered = await finishLiveAiActivity(
          outcome.warning === "assistant-rejected" ? "" : outcome.document,
          recordId,
          { instruction: text },
          this.deps.coordinator,
        );
      else if (live) delivered = await finishLiveDictation(text, recordId, this.deps.coordinator);
      else if (!outOfApp)
        delivered = await deliverToOpenDocument({
          startedOutOfApp: outOfApp,
          mode,
          rawText: text,
          delta: outcome.delta,
          document: outcome.document,
          recordId,
        });
      if (!delivered) {
        if (this.deps.caretInjection()) {
          if (outcome.delta) {
            await this.deps.injector.inject(outcome.delta);
            delivered = true;
            if (outOfApp) {
              observeInsertedText(outcome.delta);
              const notice = deliveryNotice(mode, this.deps.caretInjection());
              if (notice) {
                overlayShown = true;
                void this.deps.showDeliveryNotice(notice).catch((error: unknown) => {
                  console.warn(
                    DICTATION_LOG.deliveryNoticeFailed,
                    error instanceof Error ? error.name : typeof error,
                  );
                });
              }
            }
          }
        } else {
          await this.deps.injector.inject(outcome.document);
          delivered = true;
          toast({ title: DICTATION_TEXTS.copiedTitle, description: DICTATION_TEXTS.copied });
        }
      }
      if (delivered) markDictationStage("delivered");
      if (incomplete) {
        destructive(DICTATION_TEXTS.incompleteTitle, DICTATION_TEXTS.incomplete);
      } else if (delivered && this.sounds()) playDeliveredSound();
    } catch (error) {
      if (error instanceof NothingSentError && Date.now() - this.startedAt < SHORT_PRESS_MS) {
        store.bumpHistoryVersion();
        await this.endLiveInApp("");
        overlayShown = this.tellNothingInserted(DICTATION_TEXTS.tooShort, DICTATION_LOG.tooShort);
        return;
      }
      const raw = dictationErrorMessage(error, DICTATION_TEXTS.transcriptionFailed);
      const message = raw.includes(ACCESSIBILITY_DENIED) ? DICTATION_TEXTS.pasteRefused : raw;
      store.setError(message);
      store.bumpHistoryVersion();
      if (this.sounds()) playErrorSound();
      destructive(DICTATION_TEXTS.errorTitle, message);
      showOverlayError(message);
      overlayShown = true;
      // A failed stop must not leave an in-app activity holding the slot.
      await this.endLiveInApp("");
    } finally {
      this.stopping = false;
      if (DictationStore.getState().status !== "error") DictationStore.getState().setStatus("idle");
      this.pendingStart = null;
      await this.stopOutOfAppActivity();
      if (!overlayShown) syncOverlay();
      await archive?.();
      markDictationStage("ended");
    }
  };

  /** A dictation that ends without text says so, on the overlay and in the log. */
  private tellNothingInserted(notice: string, line: string): boolean {
    console.info(line);
    showOverlayError(notice);
    return true;
  }

  private async archiveOutOfApp(
    text: string,
    recordId: string | null,
    mode: DictationMode,
  ): Promise<void> {
    try {
      const document = await createOutOfAppDocument(this.deps.documents, { text, recordId, mode });
      if (!document) return;
      markDictationStage("document-saved");
      DocumentStore.getState().upsertDocument(document);
      publishLocalEvent({ type: "document.created", document });
    } catch (error) {
      console.warn(DICTATION_LOG.archiveFailed, error instanceof Error ? error.name : typeof error);
    }
  }

  /** An instruction for the focused application's text: never delivered as text. */
  private async runVoiceEdit(
    instruction: string,
    settings: ReturnType<ControllerDeps["settings"]>,
  ): Promise<void> {
    console.info(DICTATION_LOG.voiceEditDetected);
    const recordId = this.deps.link.getLastDictationRecordId();
    const captured = await this.deps.deepText.resolveCapture();
    if (!captured) return;
    DictationStore.getState().setStatus("idle");
    const confirm =
      settings.deepTextConfirmMode === "preview" ? this.deps.confirmation(settings) : undefined;
    const outcome = await this.deps.deepText.finish(captured, instruction, confirm);
    if (outcome.status === "applied" && outcome.edits)
      await this.deps.saveEditSummary(recordId, instruction, outcome.edits);
  }

  /** Leaves the page: nothing keeps recording. */
  dispose(): void {
    void this.deps.capture.stop().catch(() => undefined);
    this.deps.link.disconnect();
  }
}

type PageEvents = Pick<Window, "addEventListener" | "removeEventListener">;

/**
 * A reload or close of the page must not leave the native capture feeding nobody, nor a socket
 * the service holds open for a recording nobody will stop.
 */
export function disposeOnPageHide(
  controller: Pick<DictationController, "dispose">,
  page: PageEvents = window,
): () => void {
  const onHide = () => controller.dispose();
  page.addEventListener("pagehide", onHide);
  return () => page.removeEventListener("pagehide", onHide);
}

let pageController: DictationController | null = null;

/**
 * The main window's controller, created once; it preloads the sounds, tracks the focus and
 * stops its capture and link when the page goes away.
 */
export function getDictationController(): DictationController {
  if (!pageController) {
    pageController = new DictationController();
    disposeOnPageHide(pageController);
    syncOverlay();
    followOverlaySettings();
    void startWindowFocusTracking().catch(() => undefined);
    preloadSounds();
  }
  return pageController;
}

export { OCCUPANCY_CONFLICT_TEXT };
