import { vi } from "vitest";
import type { RemoteActionTargets } from "./run";
import type { RemoteCommand } from "./types";

/** A valid command; fields given replace the defaults. */
export function command(fields: Partial<RemoteCommand> = {}): RemoteCommand {
  return {
    id: "c-1",
    machineId: "ws-tauri",
    kind: "start",
    mode: "dictation",
    audioSource: "phone",
    sentAt: 1_700_000_000_000,
    ...fields,
  };
}

/** Targets that record every call as one line, in order. */
export function fakeTargets(overrides: Partial<RemoteActionTargets> = {}) {
  const calls: string[] = [];
  const note = (line: string): void => void calls.push(line);
  const targets: RemoteActionTargets = {
    startInApp: vi.fn(async (mode) => {
      note(`startInApp ${mode}`);
      return { status: "started" as const, documentId: "doc-1", activityId: "act-in" };
    }),
    startOutOfApp: vi.fn(async (mode) => {
      note(`startOutOfApp ${mode}`);
      return { status: "started" as const, activityId: "act-out" };
    }),
    stopActivity: vi.fn(async (id) => note(`stop ${id}`)),
    openDocument: vi.fn((id, state) => note(`open ${id} ${state.activityId} ${state.railTab}`)),
    showOverlay: vi.fn((mode) => note(`showOverlay ${mode}`)),
    hideOverlay: vi.fn(() => note("hideOverlay")),
    showPhoneWidget: vi.fn(async () => note("showPhoneWidget")),
    hidePhoneWidget: vi.fn(async () => note("hidePhoneWidget")),
    applyPartial: vi.fn(async (text) => note(`partial ${text}`)),
    applyLevel: vi.fn((level) => note(`level ${level}`)),
    paste: vi.fn(async (text) => note(`paste ${text}`)),
    finishLiveDictation: vi.fn(async (text, recordId) =>
      note(`finishDictation ${text} ${recordId}`),
    ),
    finishLiveAiActivity: vi.fn(async (text, recordId, instruction) =>
      note(`finishAi ${text} ${recordId} ${instruction}`),
    ),
    ...overrides,
  };
  return { targets, calls };
}
