import { describe, expect, it, vi } from "vitest";
import { REMOTE_CONTROL_TEXTS, runRemoteActions } from "./run";
import { fakeTargets } from "./testing";
import type { RemoteAction } from "./types";

const startAction = (
  fields: Partial<Extract<RemoteAction, { type: "start-session" }>> = {},
): RemoteAction => ({
  type: "start-session",
  mode: "dictation",
  surface: "in-app",
  audioSource: "phone",
  skipLocalMic: true,
  ...fields,
});

describe("running the computer's actions", () => {
  it("refuses a start that would open the computer's microphone, before touching anything", async () => {
    const { targets, calls } = fakeTargets();
    await expect(
      runRemoteActions([startAction({ skipLocalMic: false })], targets, { activityId: null }),
    ).rejects.toThrow("S20 : le desktop ne doit pas démarrer le micro Mac.");
    expect(REMOTE_CONTROL_TEXTS.localMicRefused).toBe(
      "S20 : le desktop ne doit pas démarrer le micro Mac.",
    );
    expect(calls).toEqual([]);
  });

  it.each<[string, RemoteAction[], string[], string | null]>([
    [
      "an in-app dictation opens its document on the dictation tab",
      [startAction()],
      ["startInApp dictation", "open doc-1 act-in dictation"],
      "act-in",
    ],
    [
      "an in-app consultation opens its document on the consultation tab",
      [startAction({ mode: "consultation" }), { type: "show-ambient-widget", badge: "phone" }],
      ["startInApp consultation", "open doc-1 act-in consultation", "showPhoneWidget"],
      "act-in",
    ],
    [
      "an out-of-app start keeps its activity and opens nothing",
      [
        startAction({ surface: "out-of-app", mode: "assistant" }),
        { type: "show-overlay", mode: "assistant" },
      ],
      ["startOutOfApp assistant", "showOverlay assistant"],
      "act-out",
    ],
    [
      "a consultation on the overlay shows as a dictation",
      [{ type: "show-overlay", mode: "consultation" }],
      ["showOverlay dictation"],
      "act-0",
    ],
    [
      "a partial shows a text and a level; an empty text only the level",
      [
        { type: "apply-partial", text: "Bon", level: 0.25 },
        { type: "apply-partial", text: "", level: 0.5 },
        { type: "apply-partial", text: "Bonjour" },
      ],
      ["partial Bon", "level 0.25", "level 0.5", "partial Bonjour"],
      "act-0",
    ],
    [
      "an out-of-app stop pastes, hides the overlay and stops the activity",
      [{ type: "paste", text: "Bonjour" }, { type: "hide-overlay" }, { type: "stop-session" }],
      ["paste Bonjour", "hideOverlay", "stop act-0"],
      null,
    ],
    [
      "a dictation finishes with its record, then nothing is left to stop",
      [
        { type: "finish-in-app", text: "Bonjour", mode: "dictation", recordId: "rec-1" },
        { type: "stop-session" },
      ],
      ["finishDictation Bonjour rec-1"],
      null,
    ],
    [
      "an assistant finishes with the text as its instruction",
      [{ type: "finish-in-app", text: "Ajoute la date", mode: "assistant" }],
      ["finishAi Ajoute la date null Ajoute la date"],
      null,
    ],
    [
      "a consultation finishes as an AI activity and hides the widget",
      [
        { type: "finish-in-app", text: "Obs", mode: "consultation", recordId: "r" },
        { type: "hide-ambient-widget" },
      ],
      ["finishAi Obs r Obs", "hidePhoneWidget"],
      null,
    ],
  ])("%s", async (_, actions, expected, activityId) => {
    const { targets, calls } = fakeTargets();
    const result = await runRemoteActions(actions, targets, { activityId: "act-0" });
    expect(calls).toEqual(expected);
    expect(result.activityId).toBe(activityId);
  });

  it.each([
    ["slot taken", { status: "occupancy-conflict" as const, occupant: {} as never }],
    ["another activity live", { status: "already-recording" as const, activityId: "other" }],
  ])(
    "goes on without an activity when the coordinator refuses the start (%s)",
    async (_, refusal) => {
      const { targets, calls } = fakeTargets({
        startOutOfApp: vi.fn(async () => refusal),
      });
      const state = { activityId: null };
      await runRemoteActions(
        [startAction({ surface: "out-of-app" }), { type: "show-overlay", mode: "dictation" }],
        targets,
        state,
      );
      await runRemoteActions([{ type: "hide-overlay" }, { type: "stop-session" }], targets, state);
      expect(calls).toEqual(["showOverlay dictation", "hideOverlay"]);
      expect(targets.stopActivity).not.toHaveBeenCalled();
    },
  );

  it("after a failed paste still hides the overlay and frees the activity, then reports the failure", async () => {
    const { targets, calls } = fakeTargets({
      paste: vi.fn(async () => {
        throw new Error("ACCESSIBILITY_DENIED");
      }),
    });
    const state = { activityId: "act-out" };
    await expect(
      runRemoteActions(
        [{ type: "paste", text: "Bonjour" }, { type: "hide-overlay" }, { type: "stop-session" }],
        targets,
        state,
      ),
    ).rejects.toThrow("ACCESSIBILITY_DENIED");
    expect(calls).toEqual(["hideOverlay", "stop act-out"]);
    expect(state.activityId).toBeNull();
  });

  it("keeps an activity started before a failing step in the caller's state", async () => {
    const { targets } = fakeTargets({
      showPhoneWidget: vi.fn(async () => {
        throw new Error("widget");
      }),
    });
    const state = { activityId: null as string | null };
    await expect(
      runRemoteActions(
        [
          startAction({ mode: "consultation", surface: "out-of-app" }),
          { type: "show-ambient-widget", badge: "phone" },
        ],
        targets,
        state,
      ),
    ).rejects.toThrow("widget");
    expect(state.activityId).toBe("act-out");
  });
});
