import { vi } from "vitest";
import type { AudioErrorCallback } from "../../audio";
import type { ObservationClient } from "../observation-client";
import type { AmbientServices } from "../services";

type Step<T> = () => Promise<T>;

export interface FakeScript {
  finish?: Step<string>;
  /** One step per retry, in order; past the end the last one again. */
  retries?: Step<string>[];
  generate?: ObservationClient["generateObservation"];
  refine?: ObservationClient["refineObservation"];
}

/** Services on fakes: each call is logged, the link and the assistant answer as scripted. */
export function fakeAmbientServices(script: FakeScript = {}) {
  const log: string[] = [];
  const waits: number[] = [];
  let captureError: AudioErrorCallback | null = null;
  let session: string | null = null;
  let retry = 0;
  const services: AmbientServices = {
    audioCapture: {
      start: vi.fn(async (deviceId?: string | null, system?: boolean) => {
        log.push(`capture start ${deviceId ?? "default"} ${system === true}`);
      }),
      stop: vi.fn(async () => {
        log.push("capture stop");
      }),
      pause: () => undefined,
      resume: () => undefined,
      onAudioData: () => undefined,
      onAudioLevel: () => undefined,
      onError: (callback) => {
        captureError = callback;
      },
      isCapturing: () => false,
    },
    voiceRecognition: {
      connect: vi.fn(async () => undefined),
      startRecording: vi.fn(async () => {
        session = "sess-1";
      }),
      sendAudio: () => undefined,
      finishRecording: vi.fn(async (kind) => {
        log.push(`finish ${kind}`);
        return (script.finish ?? (async () => "Toux depuis hier."))();
      }),
      discardRecording: vi.fn(async () => {
        log.push("discard");
      }),
      retryTranscription: vi.fn(async (kind, id) => {
        log.push(`retry ${kind} ${id}`);
        const steps = script.retries ?? [async () => "Toux depuis hier."];
        return steps[Math.min(retry++, steps.length - 1)]!();
      }),
      getRecordingSessionId: () => session,
      getLastDictationRecordId: () => "rec-1",
    },
    observation: {
      generateObservation: vi.fn(
        script.generate ?? (async ({ transcript }) => ({ observationText: `Obs: ${transcript}` })),
      ),
      refineObservation: vi.fn(script.refine ?? (async (o) => ({ observationText: o }))),
    },
    history: {
      update: vi.fn(async (id: string) => {
        log.push(`save ${id}`);
      }),
    },
    wait: async (ms) => {
      waits.push(ms);
    },
  };
  return {
    services,
    log,
    waits,
    failCapture: (error: Error) => captureError?.(error),
  };
}
