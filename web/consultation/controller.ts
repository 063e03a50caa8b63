import { useEffect, useMemo } from "react";
import { useShallow } from "zustand/react/shallow";
import { SYSTEM_AUDIO_UNAVAILABLE } from "../audio";
import { dictationErrorMessage } from "../delivery";
import {
  ActivityStore,
  DictationStore,
  finishLiveAiActivity,
  getRecordingCoordinator,
  insertObservation,
  playDeliveredSound,
  queuePendingObservation,
  runNewDictationHandler,
} from "../dictation";
import { isDesktopShell } from "../shared/platform";
import {
  loadTeleconsultationSetting,
  SettingsStore,
  useSettingsStore,
  type OverlayPosition,
} from "../shared/settings";
import { toast as showToast, type Toast } from "../shared/ui";
import { invalidateRecordCache } from "../workspace";
import { currentAmbientTemplates, currentTextShortcuts, useAmbientTemplates } from "./library";
import { isAmbientWidgetPage } from "./widget-page";
import {
  ambientModelOptions,
  pickAmbientModel,
  type AmbientModelOptions,
  type AmbientTemplate,
  type TextShortcutPair,
} from "./models";
import {
  copyToClipboard,
  createAmbientServices,
  discardAmbientListening,
  finishAmbientListening,
  refineAndSaveObservation,
  regenerateObservation,
  restartAmbientCapture,
  retryAmbientFromLink,
  startAmbientListening,
  type AmbientResult,
  type AmbientServices,
  type ObservationJob,
} from "./services";

type TranscriptJob = ObservationJob & {
  onTranscript: (rawTranscript: string, recordId: string | null) => void;
};
import {
  AmbientSessionStore,
  readAmbientRecovery,
  type AmbientSessionState,
  type AmbientStatus,
  type InstructionFeedback,
} from "./session-store";
import { AMBIENT_LOG, AMBIENT_NOTICES, AMBIENT_TEXTS, AMBIENT_TOASTS } from "./texts";

const CONFIRM_AFTER_MS = 30_000;

export interface AmbientDelivery {
  observationText: string;
  recordId: string | null;
}

/** What the widget's window module lends the consultation (registered by whoever owns it). */
export interface AmbientWidgetBridge {
  show(options: {
    autoStart: boolean;
    position: OverlayPosition;
    forcePosition: boolean;
  }): Promise<void>;
  /** From the widget's page: the main window puts the observation into a document. */
  deliverToMain(delivery: AmbientDelivery): void;
}

let widgetBridge: AmbientWidgetBridge | null = null;

export function setAmbientWidgetBridge(bridge: AmbientWidgetBridge | null): void {
  widgetBridge = bridge;
}

export { isAmbientWidgetPage };

export interface AmbientDeliveryDeps {
  finishLive: (text: string, recordId: string | null) => Promise<boolean>;
  insert: (text: string, recordId: string | null) => Promise<boolean>;
  queue: (text: string, recordId: string | null) => void;
  inWidgetPage: () => boolean;
  openNewDocument: () => Promise<void>;
  handToMain: (delivery: AmbientDelivery) => void;
  playDelivered: () => void;
  sounds: () => boolean;
}

const defaultDeliveryDeps = (): AmbientDeliveryDeps => ({
  finishLive: (text, recordId) => finishLiveAiActivity(text, recordId),
  insert: insertObservation,
  queue: queuePendingObservation,
  inWidgetPage: isAmbientWidgetPage,
  openNewDocument: runNewDictationHandler,
  handToMain: (delivery) => widgetBridge?.deliverToMain(delivery),
  playDelivered: playDeliveredSound,
  sounds: () => SettingsStore.getState().dictationSounds,
});

/** The observation into the live consultation's document, else the open one, else a new one. */
export async function deliverObservation(
  observationText: string,
  recordId: string | null,
  overrides: Partial<AmbientDeliveryDeps> = {},
): Promise<{ copiedAt: null; delivered: boolean }> {
  const deps = { ...defaultDeliveryDeps(), ...overrides };
  let delivered = await deps.finishLive(observationText, recordId);
  if (!delivered) delivered = await deps.insert(observationText, recordId);
  if (!delivered && observationText.trim()) {
    if (!(await deps.insert(observationText, recordId))) {
      deps.queue(observationText, recordId);
      if (deps.inWidgetPage()) deps.handToMain({ observationText, recordId });
      else await deps.openNewDocument();
    }
  }
  if (deps.sounds()) deps.playDelivered();
  return { copiedAt: null, delivered };
}

/** Ends the page's live in-app consultation activity as failed. */
export async function abandonAmbientActivity(
  reason: string = AMBIENT_TEXTS.abandoned,
): Promise<void> {
  const coordinator = getRecordingCoordinator();
  const live = coordinator.getLiveInAppAmbient();
  if (!live) return;
  await coordinator.stop(live.id).catch(() => undefined);
  ActivityStore.getState().failLiveActivity(reason);
}

let notificationAsked = false;

/** A system notice, when the setting allows and the permission is granted. */
export async function notifyAmbient(title: string, body: string): Promise<void> {
  try {
    if (!SettingsStore.getState().ambientNotifications) return;
    if (typeof Notification === "undefined") return;
    if (Notification.permission === "default" && !notificationAsked) {
      notificationAsked = true;
      await Notification.requestPermission();
    }
    if (Notification.permission !== "granted") return;
    new Notification(title, { body });
  } catch {
    console.warn(AMBIENT_LOG.notification);
  }
}

export interface AmbientControllerDeps {
  services: AmbientServices;
  store: typeof AmbientSessionStore;
  templates: () => AmbientTemplate[];
  textShortcuts: () => TextShortcutPair[];
  /** The settings record, read at each use. */
  settings: () => Pick<
    ReturnType<typeof SettingsStore.getState>,
    "language" | "audioInputDeviceId" | "ambientWidgetPosition" | "ambientWidgetMovable"
  >;
  loadTeleconsultation: () => Promise<boolean>;
  saveTeleconsultation: (on: boolean) => void;
  toast: (notice: Toast) => void;
  now: () => number;
  confirm: (question: string) => boolean;
  deliver: (text: string, recordId: string | null) => Promise<{ delivered: boolean }>;
  abandonActivity: () => Promise<void>;
  notify: (title: string, body: string) => Promise<void>;
  invalidateRecord: (recordId: string) => void;
  bumpDictationHistory: () => void;
  /** Inside the desktop program's main window, not the widget's page. */
  inMainWindow: () => boolean;
  widget: () => AmbientWidgetBridge | null;
}

function defaultDeps(): AmbientControllerDeps {
  return {
    services: createAmbientServices(),
    store: AmbientSessionStore,
    templates: currentAmbientTemplates,
    textShortcuts: currentTextShortcuts,
    settings: () => SettingsStore.getState(),
    loadTeleconsultation: loadTeleconsultationSetting,
    saveTeleconsultation: (on) => SettingsStore.getState().setAmbientTeleconsultation(on),
    toast: showToast,
    now: () => Date.now(),
    confirm: (question) => (typeof window === "undefined" ? true : window.confirm(question)),
    deliver: (text, recordId) => deliverObservation(text, recordId),
    abandonActivity: () => abandonAmbientActivity(),
    notify: notifyAmbient,
    invalidateRecord: invalidateRecordCache,
    bumpDictationHistory: () => DictationStore.getState().bumpHistoryVersion(),
    inMainWindow: () => isDesktopShell() && !isAmbientWidgetPage(),
    widget: () => widgetBridge,
  };
}

const messageOf = (error: unknown): string =>
  error instanceof Error && error.message ? error.message : "";

/**
 * The page's one ambient consultation: every view calls the same instance, whose busy flag
 * refuses a second start, finish or retry while one runs.
 */
export class AmbientController {
  private busy = false;
  private cancelRequested = false;
  private readonly deps: AmbientControllerDeps;

  constructor(deps: Partial<AmbientControllerDeps> = {}) {
    this.deps = { ...defaultDeps(), ...deps };
  }

  private get state(): AmbientSessionState {
    return this.deps.store.getState();
  }

  private model(selectedId: string | null = this.state.selectedModelId) {
    return pickAmbientModel(selectedId, this.deps.templates());
  }

  private destructive(title: string, description: string): void {
    this.deps.toast({ title, description, variant: "destructive" });
  }

  private bumpBoth(recordId: string | null): void {
    if (recordId) this.deps.invalidateRecord(recordId);
    this.state.bumpHistoryVersion();
    this.deps.bumpDictationHistory();
  }

  private persistError = () =>
    this.destructive(AMBIENT_TOASTS.notSaved.title, AMBIENT_TOASTS.notSaved.description);

  private async succeed(
    result: { observationText: string; recordId: string | null },
    notify: boolean,
  ): Promise<void> {
    const { delivered } = await this.deps.deliver(result.observationText, result.recordId);
    this.state.setSuccess({ ...result, clipboardCopiedAt: null });
    this.bumpBoth(result.recordId);
    if (notify && (delivered || result.observationText.trim())) {
      void this.deps.notify(AMBIENT_NOTICES.title, AMBIENT_NOTICES.delivered);
    }
  }

  private currentSession(): string | null {
    return (
      this.state.recordingSessionId ??
      this.deps.services.voiceRecognition.getRecordingSessionId() ??
      null
    );
  }

  private durationNow(): number {
    const started = this.state.listeningStartedAt;
    return Math.max(0, Math.round((started === null ? 0 : this.deps.now() - started) / 1000));
  }

  // A capture or link failure while listening ends the listening: the capture stops (nothing
  // would receive its audio) and the recording session stays for a retry.
  private onListeningError = (error: Error): void => {
    if (error.name === SYSTEM_AUDIO_UNAVAILABLE) {
      this.destructive(AMBIENT_TOASTS.teleconsultTitle, error.message);
      return;
    }
    if (this.state.status !== "listening") return;
    this.state.setError(messageOf(error) || AMBIENT_TEXTS.captureError);
    this.busy = false;
    void this.deps.services.audioCapture.stop().catch(() => undefined);
  };

  start = async (): Promise<void> => {
    const status = this.state.status;
    if (this.busy || status === "listening" || status === "generating") return;
    this.busy = true;
    this.cancelRequested = false;
    try {
      const model = this.model();
      const systemAudio = await this.deps.loadTeleconsultation();
      this.state.startListening(
        model.name || AMBIENT_TEXTS.autoModelName,
        systemAudio,
        this.deps.now(),
      );
      const settings = this.deps.settings();
      await startAmbientListening(this.deps.services, {
        language: settings.language,
        deviceId: settings.audioInputDeviceId,
        systemAudio,
        // Late level events of a stopping capture would light the bars of a finished listening.
        onAudioLevel: (level, channels) => {
          if (this.state.status === "listening") this.state.setAudioLevel(level, channels);
        },
        onError: this.onListeningError,
        onConnectionStatus: (connection) => {
          const notice =
            connection === "reconnecting" ? AMBIENT_TOASTS.reconnecting : AMBIENT_TOASTS.restored;
          this.deps.toast({ ...notice });
        },
        onWarning: (warning) => this.destructive(AMBIENT_TOASTS.warningTitle, warning.message),
        onRecordingLimit: (limit) => {
          this.destructive(AMBIENT_TOASTS.limitTitle, limit.message);
          void this.finish();
        },
        onRecordingSessionId: (id) => this.state.setRecordingSessionId(id),
      });
    } catch (error) {
      if (this.state.status === "listening") {
        await this.deps.services.audioCapture.stop().catch(() => undefined);
        this.state.setError(messageOf(error) || AMBIENT_TEXTS.startFailed);
      }
    } finally {
      this.busy = false;
    }
  };

  /** The transcription of the kept recording session, then its observation delivered. */
  private async transcribeAndDeliver(
    sessionId: string | null,
    durationSec: number,
    transcribe: (job: TranscriptJob) => Promise<AmbientResult>,
    ends: { cancelled: () => void; failed: (error: unknown) => void },
  ): Promise<void> {
    this.busy = true;
    this.cancelRequested = false;
    try {
      const model = this.model();
      if (sessionId) this.state.setRecordingSessionId(sessionId);
      this.state.beginGenerating("", durationSec);
      const result = await transcribe({
        model,
        textShortcuts: this.deps.textShortcuts(),
        language: this.deps.settings().language,
        durationSec,
        onPersistError: this.persistError,
        onTranscript: (transcript) => {
          if (!this.cancelRequested) this.state.beginGenerating(transcript, durationSec);
        },
      });
      if (this.cancelRequested) ends.cancelled();
      else await this.succeed(result, true);
    } catch (error) {
      if (this.cancelRequested) ends.cancelled();
      else ends.failed(error);
    } finally {
      this.busy = false;
    }
  }

  finish = async (): Promise<void> => {
    if (this.busy || this.state.status !== "listening") return;
    const sessionId = this.currentSession();
    await this.transcribeAndDeliver(
      sessionId,
      this.durationNow(),
      (job) => finishAmbientListening(this.deps.services, { ...job, sessionId }),
      {
        cancelled: () => this.state.cancelToIdle(),
        failed: (error) => {
          this.state.setError(dictationErrorMessage(error, AMBIENT_TEXTS.finishFailed));
          this.bumpBoth(null);
          void this.deps.notify(AMBIENT_NOTICES.title, AMBIENT_NOTICES.failed);
        },
      },
    );
  };

  cancel = async (): Promise<void> => {
    const state = this.state;
    switch (state.status) {
      case "listening": {
        const started = state.listeningStartedAt;
        const recorded = started === null ? 0 : this.deps.now() - started;
        if (recorded > CONFIRM_AFTER_MS && !this.deps.confirm(AMBIENT_TEXTS.confirmAbandon)) return;
        this.busy = true;
        try {
          await discardAmbientListening(this.deps.services);
          await this.deps.abandonActivity();
        } catch {
          // Whatever failed, the consultation is over.
        } finally {
          this.state.cancelToIdle();
          this.busy = false;
        }
        return;
      }
      case "generating":
        this.cancelRequested = true;
        if (state.recordingSessionId || state.rawTranscript.trim()) {
          state.setError(AMBIENT_TEXTS.interrupted);
        } else state.cancelToIdle();
        return;
      case "error":
        await this.deps.abandonActivity().catch(() => undefined);
        this.state.resetToIdle();
        return;
      case "success":
        state.resetToIdle();
        return;
      default:
        return;
    }
  };

  toggle = async (): Promise<void> => {
    const status = this.state.status;
    if (this.deps.inMainWindow()) {
      if (status === "listening") return this.finish();
      const settings = this.deps.settings();
      try {
        const widget = this.deps.widget();
        if (!widget) throw new Error("no widget");
        await widget.show({
          autoStart: true,
          position: settings.ambientWidgetPosition,
          forcePosition: !settings.ambientWidgetMovable,
        });
      } catch {
        console.warn(AMBIENT_LOG.toggleWidget);
        await this.start();
      }
      return;
    }
    if (status === "listening") return this.finish();
    if (status !== "generating") return this.start();
  };

  // Like finish and retry, a regeneration waits for nothing else to run: two quick clicks
  // would otherwise deliver the observation twice.
  regenerate = async (modelId?: string | null): Promise<void> => {
    if (this.busy) return;
    const state = this.state;
    if (!state.rawTranscript.trim()) {
      this.destructive(AMBIENT_TOASTS.noTranscript.title, AMBIENT_TOASTS.noTranscript.description);
      return;
    }
    if (modelId) this.setSelectedModelId(modelId);
    const model = this.model(modelId || this.state.selectedModelId);
    this.state.setModelName(model.name || AMBIENT_TEXTS.autoModelName);
    const { rawTranscript, durationSec, recordId } = this.state;
    this.state.beginGenerating(rawTranscript, durationSec);
    this.busy = true;
    this.cancelRequested = false;
    try {
      const observationText = await regenerateObservation(this.deps.services, {
        model,
        textShortcuts: this.deps.textShortcuts(),
        language: this.deps.settings().language,
        durationSec,
        rawTranscript,
        recordId,
      });
      if (this.cancelRequested) {
        this.state.cancelToIdle();
        return;
      }
      await this.succeed({ observationText, recordId }, false);
    } catch (error) {
      if (this.cancelRequested) return;
      this.state.setError(dictationErrorMessage(error, AMBIENT_TEXTS.regenerateFailed));
    } finally {
      this.busy = false;
    }
  };

  retry = async (): Promise<void> => {
    if (this.state.rawTranscript.trim()) return this.regenerate(this.state.selectedModelId);
    const sessionId = this.currentSession();
    if (!sessionId) {
      this.state.resetToIdle();
      return this.start();
    }
    if (this.busy) return;
    await this.transcribeAndDeliver(
      sessionId,
      this.state.durationSec,
      (job) => retryAmbientFromLink(this.deps.services, { ...job, sessionId }),
      {
        // The interrupted message stays; a result that arrives after it is dropped.
        cancelled: () => undefined,
        failed: (error) =>
          this.state.setError(dictationErrorMessage(error, AMBIENT_TEXTS.retryFailed)),
      },
    );
  };

  /** Whether the observation was changed (a refused instruction stays in the composer). */
  sendInstruction = async (text: string): Promise<boolean> => {
    const instruction = text.trim();
    const { observationText, recordId } = this.state;
    if (!instruction || !observationText.trim()) return false;
    this.state.setInstructionSending(true);
    try {
      const refined = await refineAndSaveObservation(this.deps.services, {
        observation: observationText,
        instruction,
        recordId,
      });
      if (!refined.trim()) {
        this.state.setInstructionFeedback("rejected");
        return false;
      }
      this.state.setObservationText(refined);
      this.state.setInstructionFeedback("accepted");
      const copiedAt = await copyToClipboard(refined);
      if (copiedAt !== null) this.state.setClipboardCopiedAt(copiedAt);
      this.bumpBoth(recordId);
      return true;
    } catch {
      this.state.setInstructionFeedback("rejected");
      this.destructive(
        AMBIENT_TOASTS.instructionRefused.title,
        AMBIENT_TOASTS.instructionRefused.description,
      );
      return false;
    } finally {
      this.state.setInstructionSending(false);
    }
  };

  copyObservation = async (): Promise<void> => {
    const copiedAt = await copyToClipboard(this.state.observationText);
    if (copiedAt === null) {
      this.destructive(AMBIENT_TOASTS.copyFailed.title, AMBIENT_TOASTS.copyFailed.description);
      return;
    }
    this.state.setClipboardCopiedAt(copiedAt);
    this.deps.toast({ ...AMBIENT_TOASTS.copied });
  };

  newConsultation = (): void => {
    this.state.resetToIdle();
  };

  setSelectedModelId = (id: string | null): void => {
    const templates = this.deps.templates();
    this.state.setSelectedModelId(id);
    const chosen = id ? templates.find((t) => t.id === id) : undefined;
    this.state.setModelName(chosen ? chosen.name : ambientModelOptions(templates).autoLabel);
  };

  setTeleconsult = async (on: boolean): Promise<void> => {
    this.deps.saveTeleconsultation(on);
    if (this.state.status !== "listening") return;
    this.state.setListeningSystemAudio(on);
    try {
      await restartAmbientCapture(this.deps.services, {
        deviceId: this.deps.settings().audioInputDeviceId,
        systemAudio: on,
      });
    } catch (error) {
      this.state.setListeningSystemAudio(false);
      this.destructive(
        AMBIENT_TOASTS.teleconsultTitle,
        messageOf(error) || AMBIENT_TOASTS.teleconsultFailed,
      );
    }
  };

  /** After a reload: a transcription that failed can be run again from the kept audio. */
  restoreRecoverable = (): void => {
    if (this.state.status !== "idle") return;
    const record = readAmbientRecovery();
    if (record) this.state.restoreRecoverable(record);
  };
}

let pageController: AmbientController | null = null;

/** The page's controller, made at first use. */
export function getAmbientController(): AmbientController {
  pageController ??= new AmbientController();
  return pageController;
}

/** Tests replace the page's controller; null makes a fresh one at next use. */
export function setAmbientController(controller: AmbientController | null): void {
  pageController = controller;
}

export interface AmbientConsultation {
  status: AmbientStatus;
  selectedModelId: string | null;
  modelName: string;
  observationText: string;
  rawTranscript: string;
  durationSec: number;
  listeningSystemAudio: boolean;
  errorMessage: string | null;
  recordId: string | null;
  instructionFeedback: InstructionFeedback | null;
  instructionSending: boolean;
  historyVersion: number;
  listeningStartedAt: number | null;
  modelOptions: AmbientModelOptions;
  canRetryFromCache: boolean;
  toggleAmbientShortcut: string;
  start: () => Promise<void>;
  finish: () => Promise<void>;
  cancel: () => Promise<void>;
  toggle: () => Promise<void>;
  regenerate: (modelId?: string | null) => Promise<void>;
  retry: () => Promise<void>;
  sendInstruction: (text: string) => Promise<boolean>;
  copyObservation: () => Promise<void>;
  newConsultation: () => void;
  setSelectedModelId: (id: string | null) => void;
  setTeleconsult: (on: boolean) => Promise<void>;
}

/** The page's ambient consultation for a view: its record's fields and its operations. */
export function useAmbientConsultation(): AmbientConsultation {
  const controller = getAmbientController();
  const record = AmbientSessionStore(
    useShallow((s) => ({
      status: s.status,
      selectedModelId: s.selectedModelId,
      modelName: s.modelName,
      observationText: s.observationText,
      rawTranscript: s.rawTranscript,
      durationSec: s.durationSec,
      listeningSystemAudio: s.listeningSystemAudio,
      errorMessage: s.errorMessage,
      recordId: s.recordId,
      instructionFeedback: s.instructionFeedback,
      instructionSending: s.instructionSending,
      historyVersion: s.historyVersion,
      listeningStartedAt: s.listeningStartedAt,
      recordingSessionId: s.recordingSessionId,
    })),
  );
  const templates = useAmbientTemplates();
  const shortcut = useSettingsStore((s) => s.shortcuts.toggleAmbient);
  const modelOptions = useMemo(() => ambientModelOptions(templates), [templates]);
  useEffect(() => controller.restoreRecoverable(), [controller]);
  const { recordingSessionId, ...fields } = record;
  return useMemo(
    () => ({
      ...fields,
      modelOptions,
      canRetryFromCache: Boolean(recordingSessionId) || fields.rawTranscript.trim() !== "",
      toggleAmbientShortcut: shortcut,
      start: controller.start,
      finish: controller.finish,
      cancel: controller.cancel,
      toggle: controller.toggle,
      regenerate: controller.regenerate,
      retry: controller.retry,
      sendInstruction: controller.sendInstruction,
      copyObservation: controller.copyObservation,
      newConsultation: controller.newConsultation,
      setSelectedModelId: controller.setSelectedModelId,
      setTeleconsult: controller.setTeleconsult,
    }),
    // The record's fields are one shallow-compared object.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [record, modelOptions, shortcut, controller],
  );
}
