import { inject } from "vitest";
import { testControls } from "../../../service/testing/launch";

const control = (method: string, path: string, body?: unknown) =>
  testControls(inject("serviceUrl"))(method, path, body);

export interface RecordingSummary {
  session_id: string;
  owner_kind: "user" | "anonymous";
  status: "recording" | "stopped";
  acked_through: number;
}

/** The dictation socket's test controls of the local service. */
export const voiceService = {
  /** The next transcription's outcome. */
  script: (script: object) => control("POST", "/transcripts", script),
  /** Drops (1006) the socket that carries the frame after `after` frames. */
  dropOnFrame: (after: number) =>
    control("POST", "/sockets/close", { code: 1006, on_message: "send_audio", after }),
  dropNow: (sessionId: string) =>
    control("POST", "/sockets/close", { code: 1006, session_id: sessionId }),
  withholdAcks: (count: number) => control("POST", "/acks", { withhold: true, count }),
  stored: async (sessionId: string) =>
    (
      (await control("GET", `/recordings/${encodeURIComponent(sessionId)}/frames`)) as {
        stored: { sequence_number: number; sha256: string }[];
      }
    ).stored,
  recordings: async () =>
    ((await control("GET", "/recordings")) as { recordings: RecordingSummary[] }).recordings,
};
