import { useMemo } from "react";
import { AuthStore } from "../account";
import {
  captureFailureOverlayText,
  captureFailureToast,
  captureTargetText,
  DEEP_TEXT_LOG,
  deepTextOutcomeToast,
  deepTextOverlaySummary,
  isCaptureExpired,
  learnFromAppliedEdits,
  loginRequiredNotice,
  runDeepTextEdit,
  type CapturedContext,
  type CaptureResult,
  type ConfirmEdits,
  type DeepTextOutcome,
  type EditProposer,
} from "../deep-text";
import { recordDeepTextIssue } from "../delivery";
import { SettingsStore } from "../shared/settings";
import { toast } from "../shared/ui";
import { showOverlayDeepTextIdle, showOverlayError, type OverlayState } from "../windows";
import { mainAssistantClient } from "./assistant-client";
import { playDeliveredSound, playErrorSound } from "./sounds";

export interface DeepTextCapture {
  prefetchCapture(): Promise<void>;
  captureNow(): Promise<CapturedContext | null>;
  resolveCapture(): Promise<CapturedContext | null>;
  finish(
    captured: CapturedContext,
    instruction: string,
    confirm?: ConfirmEdits,
  ): Promise<DeepTextOutcome>;
  abort(): void;
}

export interface DeepTextCaptureDeps {
  overlayState: () => OverlayState;
  isAuthenticated: () => boolean;
  sounds: () => boolean;
  now: () => number;
  capture: () => Promise<CaptureResult>;
  assistant: () => EditProposer;
  learn: (edits: Parameters<typeof learnFromAppliedEdits>[0], captured: CapturedContext) => void;
  record: (issue: string, durationMs?: number) => void;
  toast: (notice: { title: string; description: string; destructive: boolean }) => void;
  playError: () => void;
  playDelivered: () => void;
  showError: (state: OverlayState, line: string) => Promise<void>;
  showNotice: (state: OverlayState, line: string) => Promise<void>;
}

function pageDeps(overlayState: () => OverlayState): DeepTextCaptureDeps {
  return {
    overlayState,
    isAuthenticated: () => AuthStore.getState().isAuthenticated,
    sounds: () => SettingsStore.getState().dictationSounds,
    now: () => Date.now(),
    capture: captureTargetText,
    assistant: mainAssistantClient,
    learn: learnFromAppliedEdits,
    record: recordDeepTextIssue,
    toast: ({ title, description, destructive }) =>
      toast({ ...(destructive ? { variant: "destructive" as const } : {}), title, description }),
    playError: playErrorSound,
    playDelivered: playDeliveredSound,
    showError: (state, line) => showOverlayError(state, line),
    showNotice: (state, line) => showOverlayDeepTextIdle(state, { message: line }),
  };
}

const FAILING = new Set(["failed", "nothing-applied", "target-changed"]);

// Reporting never stops what it reports on.
function quietly(action: () => unknown, line: string): void {
  try {
    void Promise.resolve(action()).catch((error: unknown) => console.warn(line, error));
  } catch (error) {
    console.warn(line, error);
  }
}

/**
 * The dictation controller's side of a voice edit: the text captured when the dictation starts
 * (kept 120 s), a fresh read when that is gone, and one cycle with its notices.
 */
export function createDeepTextCapture(
  overrides: Partial<DeepTextCaptureDeps> & { overlayState: () => OverlayState },
): DeepTextCapture {
  const deps = { ...pageDeps(overrides.overlayState), ...overrides };
  let prefetched: { captured: CapturedContext; at: number } | null = null;
  const idleState = () => ({ ...deps.overlayState(), status: "idle" as const });

  const fail = (
    issue: string,
    overlay: string,
    notice: { title: string; description: string },
    line: string,
  ) => {
    deps.record(issue);
    if (deps.sounds()) quietly(deps.playError, line);
    quietly(() => deps.toast({ ...notice, destructive: true }), line);
    quietly(() => deps.showError(idleState(), overlay), line);
  };

  const captureNow = async (): Promise<CapturedContext | null> => {
    prefetched = null;
    if (!deps.isAuthenticated()) {
      fail(
        "start-refused:unauthenticated",
        loginRequiredNotice.overlay,
        loginRequiredNotice,
        DEEP_TEXT_LOG.loginFlashFailed,
      );
      return null;
    }
    const result = await deps.capture();
    if (result.ok) return result.captured;
    fail(
      `capture:${result.failure}`,
      captureFailureOverlayText(result.failure),
      captureFailureToast(result.failure),
      DEEP_TEXT_LOG.captureFlashFailed,
    );
    return null;
  };

  return {
    async prefetchCapture() {
      if (!deps.isAuthenticated()) {
        prefetched = null;
        return;
      }
      try {
        const result = await deps.capture();
        if (result.ok) {
          prefetched = { captured: result.captured, at: deps.now() };
          console.info(DEEP_TEXT_LOG.prefetchOk);
        } else prefetched = null;
      } catch (error) {
        prefetched = null;
        console.warn(DEEP_TEXT_LOG.prefetchFailed, error instanceof Error ? error.name : "");
      }
    },

    captureNow,

    async resolveCapture() {
      const taken = prefetched;
      prefetched = null;
      if (taken && !isCaptureExpired(taken.at, deps.now())) {
        console.info(DEEP_TEXT_LOG.prefetchReused);
        return taken.captured;
      }
      return captureNow();
    },

    async finish(captured, instruction, confirm) {
      const started = deps.now();
      const outcome = await runDeepTextEdit(captured, instruction, {
        assistant: deps.assistant(),
        learn: deps.learn,
        ...(confirm ? { confirm } : {}),
      });
      const line = DEEP_TEXT_LOG.summaryFlashFailed;
      const issue =
        outcome.status === "failed" ? `failed:${outcome.failureKind ?? "unknown"}` : outcome.status;
      deps.record(issue, deps.now() - started);
      const failing = FAILING.has(outcome.status);
      const notice = deepTextOutcomeToast(outcome);
      if (notice) quietly(() => deps.toast({ ...notice, destructive: failing }), line);
      if (deps.sounds()) {
        if (outcome.status === "applied") quietly(deps.playDelivered, line);
        else if (failing) quietly(deps.playError, line);
      }
      const summary = deepTextOverlaySummary(outcome);
      quietly(() => (failing ? deps.showError : deps.showNotice)(idleState(), summary), line);
      return outcome;
    },

    abort() {
      prefetched = null;
    },
  };
}

/** The capture for a component's life, over the page's overlay state. */
export function useDeepTextCapture(overlayState: () => OverlayState): DeepTextCapture {
  return useMemo(() => createDeepTextCapture({ overlayState }), [overlayState]);
}
