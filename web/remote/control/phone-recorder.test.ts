import { describe, expect, it, vi } from "vitest";
import type { AudioCapture, AudioDataCallback } from "../../audio";
import type { LinkCallbacks } from "../../dictation";
import { PhoneRemoteRecorder, type RecorderLink } from "./phone-recorder";
import type { RemoteCommand } from "./types";

function fakeCapture() {
  let data: AudioDataCallback | null = null;
  const capture: AudioCapture = {
    start: vi.fn(async () => undefined),
    stop: vi.fn(async () => undefined),
    pause: vi.fn(),
    resume: vi.fn(),
    onAudioData: (callback) => (data = callback),
    onAudioLevel: vi.fn(),
    onError: vi.fn(),
    isCapturing: () => false,
  };
  return { capture, chunk: (wav: ArrayBuffer) => data?.(wav) };
}

function fakeLink(finish: () => Promise<string>) {
  let callbacks: LinkCallbacks = {};
  const link: RecorderLink = {
    connect: vi.fn(async (given: LinkCallbacks) => void (callbacks = given)),
    startRecording: vi.fn(async () => undefined),
    sendAudio: vi.fn(),
    finishRecording: vi.fn(finish),
    getLastDictationRecordId: vi.fn(() => "rec-7"),
    discardRecording: vi.fn(async () => undefined),
    disconnect: vi.fn(),
  };
  return { link, partial: (text: string) => callbacks.onPartial?.(text) };
}

function recorder(finish: () => Promise<string> = async () => "Bonjour Madame") {
  const published: RemoteCommand[] = [];
  const mailbox = { publish: vi.fn(async (c: RemoteCommand) => void published.push(c)) };
  const audio = fakeCapture();
  const link = fakeLink(finish);
  let n = 0;
  const phone = new PhoneRemoteRecorder("ws-tauri", audio.capture, link.link, mailbox, {
    now: () => 1_000 + n,
    newId: () => `id-${++n}`,
  });
  const sent = () => published.map((c) => [c.kind, c.mode, c.text ?? null, c.recordId ?? null]);
  return { phone, published, mailbox, audio, link, sent };
}

describe("the phone's recorder", () => {
  it("announces, records on its own link and tells the computer the text and its record", async () => {
    const { phone, published, audio, link, sent } = recorder();
    await phone.start("assistant");
    expect(phone.isRecording()).toBe(true);
    expect(phone.currentMode()).toBe("assistant");
    link.partial("Bonjour");
    const wav = new ArrayBuffer(8);
    audio.chunk(wav);
    expect(link.link.sendAudio).toHaveBeenCalledWith(wav);
    expect(await phone.stop()).toBe("Bonjour Madame");
    expect(link.link.finishRecording).toHaveBeenCalledWith("voice_dictation");
    expect(sent()).toEqual([
      ["start", "assistant", null, null],
      ["partial", "assistant", "Bonjour", null],
      ["stop", "assistant", "Bonjour Madame", "rec-7"],
    ]);
    expect(new Set(published.map((c) => c.id)).size).toBe(published.length);
    expect(published.every((c) => c.machineId === "ws-tauri" && c.audioSource === "phone")).toBe(
      true,
    );
    expect(phone.isRecording()).toBe(false);
  });

  it("starts the microphone before the service opened the recording", async () => {
    const { phone, audio, link } = recorder();
    await phone.start("dictation");
    const [started] = vi.mocked(link.link.startRecording).mock.invocationCallOrder;
    const [opened] = vi.mocked(audio.capture.start).mock.invocationCallOrder;
    expect(opened).toBeLessThan(started ?? -Infinity);
  });

  it("asks a consultation's transcription for a consultation", async () => {
    const { phone, link } = recorder();
    await phone.start("consultation");
    await phone.stop();
    expect(link.link.finishRecording).toHaveBeenCalledWith("ambient_transcription");
  });

  it("still sends a stop with an empty text when the transcription fails", async () => {
    const { phone, sent } = recorder(async () => {
      throw new Error("Échec de la transcription");
    });
    await phone.start("dictation");
    expect(await phone.stop()).toBe("");
    expect(sent().at(-1)).toEqual(["stop", "dictation", "", "rec-7"]);
    expect(phone.isRecording()).toBe(false);
  });

  it("after a failed start is idle again and lets the computer close its session", async () => {
    const { phone, audio, link, sent } = recorder();
    vi.mocked(link.link.startRecording).mockRejectedValueOnce(new Error("Service injoignable"));
    await expect(phone.start("dictation")).rejects.toThrow("Service injoignable");
    expect(phone.isRecording()).toBe(false);
    expect(audio.capture.stop).toHaveBeenCalled();
    expect(link.link.discardRecording).toHaveBeenCalled();
    expect(sent()).toEqual([
      ["start", "dictation", null, null],
      ["stop", "dictation", "", null],
    ]);
  });

  it("ignores a second start and a stop while idle", async () => {
    const { phone, mailbox } = recorder();
    expect(await phone.stop()).toBe("");
    await phone.start("dictation");
    await phone.start("consultation");
    expect(phone.currentMode()).toBe("dictation");
    expect(mailbox.publish).toHaveBeenCalledTimes(1);
  });
});
