import { describe, expect, it } from "vitest";
import { planRemoteActions, type RemotePlan } from "./plan";
import { command } from "./testing";
import type { RemoteCommand, RemoteSession } from "./types";

const inApp = (mode: RemoteSession["mode"]): RemoteSession => ({
  mode,
  surface: "in-app",
  audioSource: "phone",
});
const outOfApp = (mode: RemoteSession["mode"]): RemoteSession => ({
  mode,
  surface: "out-of-app",
  audioSource: "phone",
});
const start = (mode: RemoteSession["mode"], surface: RemoteSession["surface"]) => ({
  type: "start-session" as const,
  mode,
  surface,
  audioSource: "phone" as const,
  skipLocalMic: true,
});

describe("planning a phone command", () => {
  it.each<[string, Partial<RemoteCommand>, boolean, RemoteSession | null, RemotePlan]>([
    [
      "a dictation started with the window focused goes in-app",
      { kind: "start", mode: "dictation" },
      true,
      null,
      { actions: [start("dictation", "in-app")], session: inApp("dictation") },
    ],
    [
      "an assistant started in the background shows the overlay",
      { kind: "start", mode: "assistant" },
      false,
      null,
      {
        actions: [start("assistant", "out-of-app"), { type: "show-overlay", mode: "assistant" }],
        session: outOfApp("assistant"),
      },
    ],
    [
      "a consultation shows the widget with the phone badge, focused or not",
      { kind: "start", mode: "consultation" },
      false,
      null,
      {
        actions: [
          start("consultation", "out-of-app"),
          { type: "show-ambient-widget", badge: "phone" },
        ],
        session: outOfApp("consultation"),
      },
    ],
    [
      "a new start replaces the session in progress",
      { kind: "start", mode: "consultation" },
      true,
      outOfApp("dictation"),
      {
        actions: [start("consultation", "in-app"), { type: "show-ambient-widget", badge: "phone" }],
        session: inApp("consultation"),
      },
    ],
    [
      "a partial without a session does nothing",
      { kind: "partial", text: "Bon" },
      false,
      null,
      { actions: [], session: null },
    ],
    [
      "a stop without a session does nothing",
      { kind: "stop", text: "Bonjour" },
      false,
      null,
      { actions: [], session: null },
    ],
    [
      "a partial shows its text and level",
      { kind: "partial", text: "Bon", level: 0.5 },
      false,
      outOfApp("dictation"),
      {
        actions: [{ type: "apply-partial", text: "Bon", level: 0.5 }],
        session: outOfApp("dictation"),
      },
    ],
    [
      "a partial without text shows an empty text",
      { kind: "partial" },
      true,
      inApp("dictation"),
      { actions: [{ type: "apply-partial", text: "" }], session: inApp("dictation") },
    ],
    [
      "an out-of-app stop with text pastes it",
      { kind: "stop", text: "Bonjour", recordId: "rec-1" },
      true,
      outOfApp("assistant"),
      {
        actions: [
          { type: "paste", text: "Bonjour" },
          { type: "hide-overlay" },
          { type: "stop-session" },
        ],
        session: null,
      },
    ],
    [
      "an out-of-app stop with a blank text only hides the overlay",
      { kind: "stop", text: "  \n" },
      false,
      outOfApp("dictation"),
      { actions: [{ type: "hide-overlay" }, { type: "stop-session" }], session: null },
    ],
    [
      "an in-app stop finishes the activity with the session's mode and record",
      { kind: "stop", text: "Bonjour", recordId: "rec-1", mode: "assistant" },
      false,
      inApp("dictation"),
      {
        actions: [
          { type: "finish-in-app", text: "Bonjour", mode: "dictation", recordId: "rec-1" },
          { type: "stop-session" },
        ],
        session: null,
      },
    ],
    [
      "a consultation's stop finishes it and hides the widget, even out of the app",
      { kind: "stop" },
      false,
      outOfApp("consultation"),
      {
        actions: [
          { type: "finish-in-app", text: "", mode: "consultation" },
          { type: "hide-ambient-widget" },
          { type: "stop-session" },
        ],
        session: null,
      },
    ],
  ])("%s", (_, fields, focused, session, expected) => {
    expect(planRemoteActions(command(fields), { focused, session })).toEqual(expected);
  });

  it("ignores a command from another source, keeping the session", () => {
    const foreign = { ...command({ kind: "stop", text: "x" }), audioSource: "mac" } as never;
    expect(planRemoteActions(foreign, { focused: false, session: outOfApp("dictation") })).toEqual({
      actions: [],
      session: outOfApp("dictation"),
    });
  });
});
