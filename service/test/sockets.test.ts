import { describe, expect, it } from "vitest";
import { readServiceConfig } from "../src/config.js";
import { anonymousId, startTestService, useTestService, VoiceClient } from "./helpers.js";

const env = useTestService();

describe("page origin of a socket upgrade", () => {
  it.each([
    ["no Origin (a native client)", undefined],
    ["the desktop application's pages", "orvane://localhost"],
    ["a development server on the loopback host", "http://localhost:5173"],
  ])("opens for %s", async (_name, origin) => {
    const anonId = await anonymousId(env.url);
    const headers = origin === undefined ? undefined : { Origin: origin };
    env.track(await VoiceClient.open(env.url, { anon_session_id: anonId }, { headers }));
  });

  // Without credentials: a 403 rather than the 401 shows the origin is judged first.
  it.each([
    ["another site", "http://evil.example"],
    ["an opaque origin", "null"],
    ["an empty Origin", ""],
    ["a look-alike of an allowed host", "http://localhost:5173.evil.example"],
    ["two origins joined in one header", "http://localhost:5173, http://evil.example"],
    ["two Origin headers", ["http://localhost:5173", "http://localhost:5173"]],
  ])("refuses %s with 403 before reading credentials", async (_name, origin) => {
    expect(await VoiceClient.refusal(env.url, {}, { headers: { Origin: origin } })).toBe(403);
    const anonId = await anonymousId(env.url);
    const withCredentials = { anon_session_id: anonId };
    expect(
      await VoiceClient.refusal(env.url, withCredentials, { headers: { Origin: origin } }),
    ).toBe(403);
  });
});

describe("heartbeat", () => {
  it.each([
    [undefined, 30],
    ["1", 1],
    [" 45 ", 45],
  ])("takes its period from ORVANE_SERVICE_WS_PING_S=%j: %i s", (value, seconds) => {
    expect(readServiceConfig({ ORVANE_SERVICE_WS_PING_S: value }).wsPingS).toBe(seconds);
  });

  it.each(["0", "-5", "2.5", "30s", "3601"])(
    "refuses ORVANE_SERVICE_WS_PING_S=%j with a message naming it",
    (value) => {
      expect(() => readServiceConfig({ ORVANE_SERVICE_WS_PING_S: value })).toThrow(
        /^ORVANE_SERVICE_WS_PING_S must/,
      );
    },
  );

  it("terminates a socket that does not answer pings, keeps its recording resumable, and leaves a live one open", async () => {
    const service = await startTestService({ wsPingS: 1 });
    try {
      const anonId = await anonymousId(service.url);
      const query = { device: "desktop", anon_session_id: anonId };
      const live = await VoiceClient.open(service.url, query);
      const mute = await VoiceClient.open(service.url, query, { autoPong: false });
      const sessionId = await mute.startRecording();
      mute.sendAudio(sessionId, 1);
      await mute.next("audio_received");
      const opened = Date.now();

      const { code } = await mute.closed;
      expect(code).toBe(1006);
      expect(Date.now() - opened).toBeLessThan(3000);
      // The live one has answered pings all along and goes on answering.
      await new Promise((r) => setTimeout(r, 1500));
      expect(live.ws.readyState).toBe(live.ws.OPEN);

      live.send({ type: "resume_recording", session_id: sessionId });
      expect((await live.next("recording_resumed")).data.last_sequence_number).toBe(1);
      live.close();
    } finally {
      await service.stop();
    }
  });
});
