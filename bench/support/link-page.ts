// Loaded into the desktop application's main page by tests/e2e/desktop/link-figures.test.ts:
// the dictation link's own code sending audio over a socket that only counts, so that the
// figure is the page's work (base64, JSON, the acknowledgement) and nothing of the network.
import { encodeWav } from "../../web/audio";
import { TranscriptionLink, type LinkSocket } from "../../web/dictation";

const SAMPLES = 4096;
const SAMPLE_RATE = 16_000;

/** A socket that opens at once, starts recordings and counts what it is sent. */
function countingSocket() {
  const socket: LinkSocket & { bytes: number; deliver(message: object): void } =
    {
      readyState: 1,
      onopen: null,
      onclose: null,
      onerror: null,
      onmessage: null,
      bytes: 0,
      send(data: string) {
        socket.bytes += data.length;
        if (JSON.parse(data).type === "start_recording")
          queueMicrotask(() =>
            socket.deliver({
              type: "recording_started",
              data: { session_id: "bench" },
            }),
          );
      },
      close() {},
      deliver(message: object) {
        socket.onmessage?.({ data: JSON.stringify(message) });
      },
    };
  return socket;
}

/**
 * Milliseconds of the page's time to send one second of audio: `chunks` chunks of 4,096
 * samples of noise, each acknowledged as it goes, timed `repeats` times.
 */
async function sendFigures(chunks: number, repeats: number) {
  const socket = countingSocket();
  const link = new TranscriptionLink({
    createSocket: () => {
      queueMicrotask(() => socket.onopen?.({}));
      return socket;
    },
    socketUrl: () => "ws://bench.invalid/ws/voice-recognition",
    account: {
      credentials: () => ({ accessToken: null, anonId: "bench" }),
      scope: () => "anon:bench",
      ensureAnonymousSession: async () => "bench",
      refreshAnonymousSession: async () => "bench",
      onScopeChange: () => () => {},
    },
  });
  await link.connect();
  await link.startRecording("fr-FR");
  const wavs = Array.from({ length: 16 }, () =>
    encodeWav(
      Float32Array.from({ length: SAMPLES }, () => Math.random() * 2 - 1),
      SAMPLE_RATE,
    ),
  );
  const audioSeconds = (chunks * SAMPLES) / SAMPLE_RATE;
  const perSecond: number[] = [];
  let bytesPerSecond = 0;
  let seq = 0;
  for (let r = 0; r < repeats; r++) {
    const bytesBefore = socket.bytes;
    const started = performance.now();
    for (let i = 0; i < chunks; i++) {
      link.sendAudio(wavs[i % wavs.length]!);
      seq++;
      socket.deliver({
        type: "audio_received",
        data: { session_id: "bench", sequence_number: seq },
      });
    }
    perSecond.push((performance.now() - started) / audioSeconds);
    bytesPerSecond = (socket.bytes - bytesBefore) / audioSeconds;
  }
  link.disconnect();
  return { perSecond, bytesPerSecond };
}

(globalThis as Record<string, unknown>).__orvaneLinkSendFigures = sendFigures;
