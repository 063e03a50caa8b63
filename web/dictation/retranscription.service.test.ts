import { beforeEach, describe, expect, it } from "vitest";
import { freshAccount, seenByService, signedIn, testService } from "../account/testing";
import { historyClient } from "../workspace";
import { retryKeptAudio, retryViaNewLink } from "./retranscription";
import { nodeSocket } from "./testing/node-socket";
import { voiceService } from "./testing/voice-service";
import type { LinkSocket } from "./transcription-link";

beforeEach(async () => {
  await freshAccount();
});

describe("retranscription against the service", () => {
  it.each([
    { name: "through the retry", fault: null },
    { name: "through a socket of its own when the retry answers 404", fault: 404 },
    { name: "through a socket of its own when the retry answers 501", fault: 501 },
  ])("a failed record with an old partial text gets its new text $name", async ({ fault }) => {
    const user = await signedIn();
    const partial = "Patient vu ce jour pour";
    const id = await testService.historyRecord({
      user_id: user.user_id,
      status: "failed",
      final_text: partial,
      raw_transcript: partial,
      audio_s: 1,
    });
    if (fault) await testService.fail("history.retry", fault);
    // While it transcribes again, the record shows its old text and no longer reads as failed.
    await voiceService.script({ text: "Patient vu ce jour pour une toux.", delay_ms: 1_500 });
    const sockets: LinkSocket[] = [];
    const open = nodeSocket();
    const record = await historyClient.get(id);

    const read = await retryKeptAudio(record, {
      retryViaWs: (kind, session) =>
        retryViaNewLink(kind, session, {
          createSocket: (url) => {
            const socket = open(url);
            sockets.push(socket);
            return socket;
          },
        }),
    });

    expect(read).toMatchObject({ id, status: "success" });
    expect(read.finalText).toContain("une toux");
    expect(await seenByService()).toContain(`history.retry ${fault ?? 200}`);
    expect(sockets.map((s) => s.readyState >= 2)).toEqual(fault ? [true] : []);
  });
});
