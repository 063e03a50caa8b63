import { createHash } from "node:crypto";
import { inject } from "vitest";
import { testControls } from "../../../service/testing/launch";
import { encodeWav } from "../../audio";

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
  /** Drops (1006) the socket that carries the frame after `after` frames (of that session). */
  dropOnFrame: (after: number, sessionId?: string) =>
    control("POST", "/sockets/close", {
      code: 1006,
      on_message: "send_audio",
      after,
      session_id: sessionId,
    }),
  dropNow: (sessionId: string) =>
    control("POST", "/sockets/close", { code: 1006, session_id: sessionId }),
  /** Without a count, until `releaseAcks`. */
  withholdAcks: (count?: number) => control("POST", "/acks", { withhold: true, count }),
  releaseAcks: () => control("POST", "/acks", { withhold: false }),
  /** The frames kept, in order, as digests of their PCM. */
  stored: async (sessionId: string) =>
    (
      (await control("GET", `/recordings/${encodeURIComponent(sessionId)}/frames`)) as {
        stored: { sequence_number: number; sha256: string }[];
      }
    ).stored.map(({ sequence_number, sha256 }) => ({ sequence_number, sha256 })),
  recordings: async () =>
    ((await control("GET", "/recordings")) as { recordings: RecordingSummary[] }).recordings,
};

/** One chunk of noise; its PCM digest is what the service must keep for its number. */
export function noiseChunk(random: () => number = Math.random): {
  wav: ArrayBuffer;
  sha256: string;
} {
  const samples = Float32Array.from({ length: 4096 }, () => random() * 2 - 1);
  const wav = encodeWav(samples, 16_000);
  const sha256 = createHash("sha256").update(new Uint8Array(wav, 44)).digest("hex");
  return { wav, sha256 };
}
