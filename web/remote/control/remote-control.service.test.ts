import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { freshAccount, signedIn } from "../../account/testing";
import type { AudioCapture, AudioDataCallback } from "../../audio";
import { TranscriptionLink } from "../../dictation";
import { nodeSocket, noiseChunk, voiceService } from "../../dictation/testing";
import { RemoteDrainLoop } from "./drain-loop";
import { RemoteControlMailbox } from "./mailbox";
import { PhoneRemoteRecorder } from "./phone-recorder";
import { command, fakeTargets } from "./testing";

/** A microphone that gives a few chunks of noise as soon as it starts. */
function noiseCapture(): AudioCapture {
  let data: AudioDataCallback | null = null;
  return {
    start: async () => {
      for (let i = 0; i < 3; i++) data?.(noiseChunk().wav);
    },
    stop: async () => undefined,
    pause: () => undefined,
    resume: () => undefined,
    onAudioData: (callback) => void (data = callback),
    onAudioLevel: () => undefined,
    onError: () => undefined,
    isCapturing: () => false,
  };
}

describe("phone and computer through the service's mailbox", () => {
  let link: TranscriptionLink;
  beforeEach(async () => {
    await freshAccount();
    await signedIn();
    vi.spyOn(console, "info").mockImplementation(() => {});
    link = new TranscriptionLink({ createSocket: nodeSocket() });
  });
  afterEach(() => {
    link.disconnect();
    vi.restoreAllMocks();
  });

  function computer(machineId: string) {
    const fake = fakeTargets();
    const loop = new RemoteDrainLoop({
      machineId,
      mailbox: new RemoteControlMailbox(),
      targets: fake.targets,
      isFocused: () => false,
      canDrain: () => true,
    });
    return { loop, ...fake };
  }

  it("pastes on the computer the text the phone's own link transcribed, once", async () => {
    await voiceService.script({ text: "Bonjour Madame" });
    const phone = new PhoneRemoteRecorder(
      "ws-tauri",
      noiseCapture(),
      link,
      new RemoteControlMailbox(),
    );
    const desk = computer("ws-tauri");
    const other = computer("ws-web-desktop");

    await phone.start("dictation");
    expect(await phone.stop()).toBe("Bonjour Madame");
    await other.loop.drainOnce();
    await desk.loop.drainOnce();
    await desk.loop.drainOnce();

    expect(other.calls).toEqual([]);
    expect(desk.calls).toEqual([
      "startOutOfApp dictation",
      "showOverlay dictation",
      "paste Bonjour Madame",
      "hideOverlay",
      "stop act-out",
    ]);
  });

  it("drops what the service hands over that is no command, and keeps the rest in order", async () => {
    const mailbox = new RemoteControlMailbox();
    const machineId = "ws/poste 100%";
    await mailbox.publish(command({ id: "1", machineId, kind: "start" }));
    await mailbox.publish({
      ...command({ id: "2", machineId, kind: "stop" }),
      kind: "pause",
    } as never);
    await mailbox.publish({ ...command({ id: "3", machineId }), sentAt: "hier" } as never);
    await mailbox.publish(command({ id: "4", machineId, kind: "stop", text: "Fin" }));
    const drained = await mailbox.drain(machineId);
    expect(drained.map((c) => [c.id, c.kind])).toEqual([
      ["1", "start"],
      ["4", "stop"],
    ]);
    expect(await mailbox.drain(machineId)).toEqual([]);
  });
});
