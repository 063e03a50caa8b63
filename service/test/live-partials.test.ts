import { describe, expect, it } from "vitest";
import { useTestService, type VoiceClient } from "./helpers.js";

const env = useTestService();

async function sendFrames(client: VoiceClient, sessionId: string, from: number, to: number) {
  for (let seq = from; seq <= to; seq++) {
    client.sendAudio(sessionId, seq);
    await client.next("audio_received");
  }
}

const progressTexts = (client: VoiceClient) =>
  client
    .pending()
    .filter((m) => m.type === "transcription_progress")
    .map((m) => m.data);

describe("live partial texts of a recording", () => {
  it.each([
    ["from the first frame (default)", {}, 1],
    ["after three frames", { after_frames: 3 }, 3],
  ])("sends each partial while the audio arrives, %s", async (_, extra, first) => {
    await env.api.post("/__test/live-partials", {
      partials: ["applique", "applique les"],
      ...extra,
    });
    const { client } = await env.voice();
    const sessionId = await client.startRecording();
    await sendFrames(client, sessionId, 1, first - 1);
    expect(progressTexts(client)).toEqual([]);
    await sendFrames(client, sessionId, first, first + 2);
    expect(progressTexts(client)).toEqual([
      { session_id: sessionId, partial_text: "applique" },
      { session_id: sessionId, partial_text: "applique les" },
    ]);
  });

  it("belong to the next recording only; without a script a recording hears nothing", async () => {
    const { client } = await env.voice();
    const plain = await client.startRecording();
    await sendFrames(client, plain, 1, 2);
    await env.api.post("/__test/live-partials", { partials: ["annule"] });
    const scripted = await client.startRecording();
    await sendFrames(client, plain, 3, 3);
    await sendFrames(client, scripted, 1, 1);
    const later = await client.startRecording();
    await sendFrames(client, later, 1, 2);
    expect(progressTexts(client)).toEqual([{ session_id: scripted, partial_text: "annule" }]);
  });

  it.each([
    ["no partials", {}],
    ["partials that are not texts", { partials: ["ok", 3] }],
    ["frames below one", { partials: ["ok"], after_frames: 0 }],
  ])("refuses %s", async (_, body) => {
    expect((await env.api.post("/__test/live-partials", body)).status).toBe(422);
  });
});

describe("a recording never transcribed", () => {
  it.each([
    [
      "stopped",
      async (client: VoiceClient, id: string) => {
        client.send({ type: "stop_recording", data: { session_id: id } });
        await client.next("recording_stopped");
      },
    ],
    ["abandoned with its socket", async (client: VoiceClient) => client.close()],
  ])("%s, makes no history record", async (_, end) => {
    const { client } = await env.voice();
    const sessionId = await client.startRecording();
    await sendFrames(client, sessionId, 1, 2);
    await end(client, sessionId);
    expect((await env.api.get(`/__test/recordings/${sessionId}/record`)).status).toBe(404);
    expect((await env.api.get(`/__test/recordings/${sessionId}/frames`)).status).toBe(200);
  });
});
