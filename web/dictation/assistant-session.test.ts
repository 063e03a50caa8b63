import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { SettingsStore } from "../shared/settings";
import {
  AssistantSessionStore,
  setAssistantStage,
  useOrbState,
  type AssistantStageName,
} from "./assistant-session";
import { DictationStore, type DictationStatus } from "./dictation-store";
import type { OrbState } from "./controls";

beforeEach(() => {
  AssistantSessionStore.getState().endSession();
  DictationStore.setState(DictationStore.getInitialState(), true);
});

describe("useOrbState", () => {
  // status, stage, assistant mode → button state
  it.each<[DictationStatus, AssistantStageName, boolean, OrbState]>([
    ["recording", "structuring", true, "recording"],
    ["processing", "structuring", false, "structuring"],
    ["processing", "transcribing", true, "transcribing"],
    // The new dictation has not moved the stage yet: an assistant one is already structuring.
    ["processing", "done", true, "structuring"],
    ["processing", "done", false, "transcribing"],
    ["processing", "idle", true, "transcribing"],
    ["idle", "structuring", true, "idle"],
    ["error", "transcribing", false, "idle"],
  ])("%s with the stage %s (assistant %s) is %s", (status, stage, assistant, expected) => {
    SettingsStore.setState({ mode: assistant ? "assistant" : "dictation" });
    DictationStore.setState({ status, audioLevel: 0.4 });
    setAssistantStage(stage);
    const { result } = renderHook(() => useOrbState());
    expect(result.current).toEqual({ orbState: expected, level: 0.4 });
  });

  it("follows the stage as the controller moves it, and back to idle at the session's end", () => {
    SettingsStore.setState({ mode: "assistant" });
    DictationStore.setState({ status: "processing" });
    const { result } = renderHook(() => useOrbState());
    act(() => setAssistantStage("transcribing"));
    expect(result.current.orbState).toBe("transcribing");
    act(() => AssistantSessionStore.getState().setStage("structuring", "lent"));
    expect(AssistantSessionStore.getState()).toMatchObject({ stageError: "lent" });
    expect(result.current.orbState).toBe("structuring");
    act(() => AssistantSessionStore.getState().endSession());
    expect(AssistantSessionStore.getState()).toMatchObject({ stage: "idle", stageError: null });
    expect(result.current.orbState).toBe("transcribing");
  });
});
