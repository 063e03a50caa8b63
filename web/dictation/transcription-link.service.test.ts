import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../account";
import { freshAccount, signedIn, testService } from "../account/testing";
import { LINK_TEXTS } from "./texts";
import { TranscriptionLink } from "./transcription-link";
import { nodeSocket } from "./testing/node-socket";
import { noiseChunk, voiceService } from "./testing/voice-service";

const CHUNKS = 40;
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

let link: TranscriptionLink;
let reported: string[];

const callbacks = () => ({ onError: (e: Error) => reported.push(e.message) });

beforeEach(async () => {
  await freshAccount();
  reported = [];
  link = new TranscriptionLink({ createSocket: nodeSocket() });
});

afterEach(() => {
  link.disconnect();
  vi.restoreAllMocks();
});

/**
 * One dictation of 40 chunks, paced like a capture; the service drops the socket at a random
 * frame, and, when asked, stops acknowledging after the 20th chunk until the link takes it for dead.
 */
async function dictate(text: string, { stall = false } = {}) {
  // A stalled recording drops before its stall, so that both happen.
  const dropAfter = 1 + Math.floor(Math.random() * (stall ? CHUNKS / 2 - 2 : CHUNKS - 2));
  await voiceService.dropOnFrame(dropAfter);
  await voiceService.script({ text });
  await link.connect(callbacks());
  await link.startRecording("fr-FR");
  const sessionId = link.getRecordingSessionId()!;
  const sent: string[] = [];
  for (let seq = 1; seq <= CHUNKS; seq++) {
    const { wav, sha256 } = noiseChunk();
    sent.push(sha256);
    link.sendAudio(wav);
    // After the stall begins, chunks come at a tenth of a second: the stop's 10 s drain then
    // starts 2 s after the stall, which leaves room for the 8 s watchdog and the reconnection.
    await sleep(stall && seq > CHUNKS / 2 ? 100 : 5);
    if (stall && seq === CHUNKS / 2) {
      await sleep(800);
      await voiceService.withholdAcks(CHUNKS / 2);
    }
  }
  const transcript = await link.finishRecording();
  return { sessionId, sent, transcript };
}

/** One chunk, stopped at once. */
async function shortDictation(text: string) {
  await voiceService.script({ text });
  await link.connect(callbacks());
  await link.startRecording("fr-FR");
  link.sendAudio(noiseChunk().wav);
  const transcript = await link.finishRecording();
  return { sessionId: link.getRecordingSessionId()!, transcript };
}

describe("recordings survive drops and stalls", () => {
  it("keeps every chunk once, with the PCM that was sent, and passes the text on as complete", async () => {
    const warnings = vi.spyOn(console, "warn");
    await signedIn();
    for (let i = 0; i < 10; i++) {
      const text = `Compte rendu numéro ${i + 1}.`;
      const stall = i === 3 || i === 7;
      warnings.mockClear();
      const { sessionId, sent, transcript } = await dictate(text, { stall });
      const lines = warnings.mock.calls.map((call) => String(call[0]));
      expect(lines.some((line) => line.startsWith("[orvane] WS dictée coupé (code 1006)"))).toBe(
        true,
      );
      expect(lines.some((line) => line.startsWith("[orvane] aucun accusé serveur"))).toBe(stall);
      const stored = await voiceService.stored(sessionId);
      expect(stored).toEqual(sent.map((sha256, k) => ({ sequence_number: k + 1, sha256 })));
      expect(transcript).toBe(text);
      expect(link.getLastTranscriptIncomplete()).toBeNull();
    }
    expect(reported).toEqual([]);
  }, 120_000);
});

describe("the service's refusals", () => {
  it("a refused resume ends the recording with its text", async () => {
    await signedIn();
    await link.connect(callbacks());
    await link.startRecording("fr-FR");
    for (let i = 0; i < 5; i++) link.sendAudio(noiseChunk().wav);
    await sleep(100);
    await testService.fail("ws.resume_recording", 409, {
      code: "SESSION_CANNOT_RESUME",
      message: "Session terminée",
    });
    await voiceService.dropNow(link.getRecordingSessionId()!);
    await sleep(1_500);
    expect(reported).toEqual([LINK_TEXTS.resumeRefused]);
    expect(link.currentPhase()).toBe("idle");
  });

  it("a recording_started delayed 13 s fails the start at 10 s and leaves no recording running", async () => {
    await signedIn();
    await testService.delay("ws.start_recording", 13_000);
    await link.connect(callbacks());
    const started = Date.now();
    const failure = await link.startRecording("fr-FR").then(
      () => "démarré",
      (e: Error) => e.message,
    );
    expect(failure).toBe(LINK_TEXTS.startNotConfirmed);
    expect(Date.now() - started).toBeLessThan(11_500);
    await sleep(3_500);
    const sessions = await voiceService.recordings();
    expect(sessions.at(-1)?.status).toBe("stopped");
  }, 30_000);

  it("retranscribing another account's session fails with the ownership text", async () => {
    await signedIn();
    const { sessionId, transcript } = await shortDictation("Texte du premier compte.");
    expect(transcript).toBe("Texte du premier compte.");
    await signedIn();
    const failure = await link.retryTranscription("voice_dictation", sessionId).then(
      () => "transcrit",
      (e: Error) => e.message,
    );
    expect(failure).toBe("Cette session d’enregistrement appartient à un autre compte");
  }, 30_000);
});

describe("the account of the link", () => {
  it("after a sign-out while idle the next recording is anonymous", async () => {
    await signedIn();
    const first = (await shortDictation("Un.")).sessionId;

    AuthStore.getState().logout();
    await link.connect(callbacks());
    await link.startRecording("fr-FR");
    const second = link.getRecordingSessionId()!;
    await link.discardRecording();

    const owners = new Map(
      (await voiceService.recordings()).map((r) => [r.session_id, r.owner_kind]),
    );
    expect([owners.get(first), owners.get(second)]).toEqual(["user", "anonymous"]);
    expect(reported).toEqual([]);
  });
});
