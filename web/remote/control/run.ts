import { deliveryNotice } from "../../delivery";
import {
  applyLivePartial,
  currentOverlayState,
  DictationStore,
  emitOverlayLevel,
  finishLiveAiActivity,
  finishLiveDictation,
  getRecordingCoordinator,
  mainTextInjector,
  railTabForMode,
  syncOverlay,
  type ActivityMode,
  type StartActivityResult,
} from "../../dictation";
import { FeatureFlags } from "../../shared/platform";
import { SettingsStore, type DictationMode } from "../../shared/settings";
import {
  currentAmbientWidgetSettings,
  emitAmbientWidgetSettings,
  hideAmbientWidget,
  setPhoneAudioSource,
  showAmbientWidget,
  showOverlayDeepTextIdle,
  syncOverlay as syncOverlayState,
} from "../../windows";
import type { RemoteAction } from "./types";

export const REMOTE_CONTROL_TEXTS = {
  localMicRefused: "S20 : le desktop ne doit pas démarrer le micro Mac.",
} as const;
const LOG = "[orvane] phone remote";

/** What the computer does for the phone; the page's real ones, or a test's fakes. */
export interface RemoteActionTargets {
  startInApp(mode: ActivityMode): Promise<StartActivityResult>;
  startOutOfApp(mode: ActivityMode): Promise<StartActivityResult>;
  stopActivity(activityId: string): Promise<void>;
  openDocument(documentId: string, state: { activityId: string; railTab: string }): void;
  /** The dictation status "recording" and the overlay recording in that mode. */
  showOverlay(mode: DictationMode): void;
  hideOverlay(): void;
  showPhoneWidget(): Promise<void>;
  hidePhoneWidget(): Promise<void>;
  applyPartial(text: string): Promise<void>;
  applyLevel(level: number): void;
  /** Into the focused application, then the delivery notice on the overlay. */
  paste(text: string): Promise<void>;
  finishLiveDictation(text: string, recordId: string | null): Promise<unknown>;
  finishLiveAiActivity(
    text: string,
    recordId: string | null,
    instruction: string,
  ): Promise<unknown>;
}

/** The activity the phone's session holds; kept by the caller even when a run fails. */
export interface RemoteRunState {
  activityId: string | null;
}

// Left behind, these would keep the overlay, the widget or the dictation slot taken.
const CLEAN_UP: ReadonlySet<RemoteAction["type"]> = new Set([
  "hide-overlay",
  "hide-ambient-widget",
  "stop-session",
]);

async function runOne(action: RemoteAction, targets: RemoteActionTargets, state: RemoteRunState) {
  switch (action.type) {
    case "start-session": {
      if (action.skipLocalMic !== true) throw new Error(REMOTE_CONTROL_TEXTS.localMicRefused);
      if (action.surface === "in-app") {
        const result = await targets.startInApp(action.mode);
        if (result.status !== "started") return;
        state.activityId = result.activityId;
        if (result.documentId)
          targets.openDocument(result.documentId, {
            activityId: result.activityId,
            railTab: railTabForMode(action.mode),
          });
      } else {
        const result = await targets.startOutOfApp(action.mode);
        if (result.status === "started") state.activityId = result.activityId;
      }
      return;
    }
    case "show-overlay":
      targets.showOverlay(action.mode === "assistant" ? "assistant" : "dictation");
      return;
    case "hide-overlay":
      targets.hideOverlay();
      return;
    case "show-ambient-widget":
      await targets.showPhoneWidget();
      return;
    case "hide-ambient-widget":
      await targets.hidePhoneWidget();
      return;
    case "apply-partial":
      if (action.text !== "") await targets.applyPartial(action.text);
      if (typeof action.level === "number" && Number.isFinite(action.level))
        targets.applyLevel(action.level);
      return;
    case "paste":
      await targets.paste(action.text);
      return;
    case "finish-in-app":
      if (action.mode === "dictation")
        await targets.finishLiveDictation(action.text, action.recordId ?? null);
      else await targets.finishLiveAiActivity(action.text, action.recordId ?? null, action.text);
      state.activityId = null;
      return;
    case "stop-session": {
      const held = state.activityId;
      state.activityId = null;
      if (held) await targets.stopActivity(held);
      return;
    }
  }
}

/**
 * Runs the actions in order. `state` is updated as they run, so an activity started before a
 * failure is still known to the caller. After a failure the remaining clean-up steps still run
 * (a failed paste must not leave the overlay recording and the slot held); then it throws.
 */
export async function runRemoteActions(
  actions: readonly RemoteAction[],
  targets: RemoteActionTargets,
  state: RemoteRunState,
): Promise<RemoteRunState> {
  for (const [i, action] of actions.entries()) {
    try {
      await runOne(action, targets, state);
    } catch (error) {
      for (const rest of actions.slice(i + 1)) {
        if (CLEAN_UP.has(rest.type)) await runOne(rest, targets, state).catch(() => undefined);
      }
      throw error;
    }
  }
  return { activityId: state.activityId };
}

/** A window step that cannot be done outside the desktop application is logged, not fatal. */
async function windowStep(step: string, run: () => Promise<unknown>): Promise<void> {
  try {
    await run();
  } catch (error) {
    console.warn(`${LOG} ${step} KO`, error instanceof Error ? error.message : typeof error);
  }
}

/** The computer's real targets; `navigate` opens the activity's document. */
export function createRemoteActionTargets(
  navigate: (to: string, options: { state: unknown }) => unknown,
): RemoteActionTargets {
  const coordinator = () => getRecordingCoordinator();
  return {
    startInApp: (mode) => coordinator().startInApp(mode),
    startOutOfApp: (mode) => coordinator().startOutOfApp(mode),
    stopActivity: (activityId) => coordinator().stop(activityId),
    openDocument: (documentId, state) => void navigate(`/documents/${documentId}`, { state }),
    showOverlay: (mode) => {
      DictationStore.getState().setStatus("recording");
      void syncOverlayState({ ...currentOverlayState(), status: "recording", mode });
    },
    hideOverlay: () => {
      DictationStore.getState().setStatus("idle");
      syncOverlay();
    },
    showPhoneWidget: async () => {
      setPhoneAudioSource(true);
      const position = SettingsStore.getState().ambientWidgetPosition;
      await windowStep("show", () => showAmbientWidget({ position, forcePosition: true }));
      await windowStep("settings", () =>
        emitAmbientWidgetSettings({
          ...currentAmbientWidgetSettings(),
          remoteAudioSource: "phone",
        }),
      );
    },
    hidePhoneWidget: async () => {
      setPhoneAudioSource(false);
      await windowStep("settings", () =>
        emitAmbientWidgetSettings({ ...currentAmbientWidgetSettings(), remoteAudioSource: null }),
      );
      if (SettingsStore.getState().ambientWidgetVisibility !== "always")
        await windowStep("hide", hideAmbientWidget);
    },
    applyPartial: async (text) => {
      DictationStore.getState().setPartialTranscript(text);
      await applyLivePartial(text);
    },
    applyLevel: (level) => {
      DictationStore.getState().setAudioLevel(level);
      emitOverlayLevel(level);
    },
    paste: async (text) => {
      await mainTextInjector.inject(text);
      const notice = deliveryNotice(SettingsStore.getState().mode, FeatureFlags.caretInjection);
      if (notice) void showOverlayDeepTextIdle(currentOverlayState(), notice);
    },
    finishLiveDictation: (text, recordId) => finishLiveDictation(text, recordId),
    finishLiveAiActivity: (text, recordId, instruction) =>
      finishLiveAiActivity(text, recordId, { instruction }),
  };
}
