import type { ActivityMode, ActivitySurface } from "../../dictation";

export type RemoteCommandKind = "start" | "stop" | "partial";

/** What a paired phone publishes for its computer. */
export interface RemoteCommand {
  id: string;
  machineId: string;
  kind: RemoteCommandKind;
  mode: ActivityMode;
  audioSource: "phone";
  text?: string;
  level?: number;
  recordId?: string;
  sentAt: number;
}

/** The computer's memory of the phone session in progress. */
export interface RemoteSession {
  mode: ActivityMode;
  surface: ActivitySurface;
  audioSource: "phone";
}

/** One step the computer takes for a phone command. */
export type RemoteAction =
  | {
      type: "start-session";
      mode: ActivityMode;
      surface: ActivitySurface;
      audioSource: "phone";
      skipLocalMic: boolean;
    }
  | { type: "show-overlay"; mode: ActivityMode }
  | { type: "hide-overlay" }
  | { type: "show-ambient-widget"; badge: "phone" }
  | { type: "hide-ambient-widget" }
  | { type: "apply-partial"; text: string; level?: number }
  | { type: "paste"; text: string }
  | { type: "finish-in-app"; text: string; mode: ActivityMode; recordId?: string }
  | { type: "stop-session" };

export type { PairingSession } from "../pairing/pairing-store";
