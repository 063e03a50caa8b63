// Figures of the dictation link against the local service, taken only by bench/link.sh
// (ORVANE_BENCH_OUT): a dropped socket to the last resent chunk acknowledged, stop to
// transcript with an instant engine, and a soak that counts frames lost and kept twice.
import { appendFileSync } from "node:fs";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { freshAccount } from "../account/testing";
import { nodeSocket } from "./testing/node-socket";
import { tappedSockets, type SocketTap } from "./testing/tapped-socket";
import { noiseChunk, voiceService } from "./testing/voice-service";
import { TranscriptionLink } from "./transcription-link";

const out = process.env.ORVANE_BENCH_OUT;
const report = (line: string) => appendFileSync(out!, line + "\n");
const CHUNKS = 40;
const seed = Number(process.env.ORVANE_BENCH_SEED ?? 1);
const knob = (name: string, full: number) => Number(process.env[name] ?? full);

/** A repeatable generator of numbers in [0, 1) (mulberry32), so that a run can be redone. */
function seededRandom(start: number): () => number {
  let a = start >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = seededRandom(seed);

interface Frame {
  sequence_number: number;
  sha256: string;
}

/** Sends `count` chunks of noise `paceMs` apart; what the service should keep of them. */
async function sendNoise(link: TranscriptionLink, count: number, paceMs = 0): Promise<Frame[]> {
  const sent: Frame[] = [];
  for (let seq = 1; seq <= count; seq++) {
    const { wav, sha256 } = noiseChunk(random);
    link.sendAudio(wav);
    sent.push({ sequence_number: seq, sha256 });
    if (paceMs > 0) await new Promise((resolve) => setTimeout(resolve, paceMs));
  }
  return sent;
}

/** Frames sent and not kept as sent, and frames kept twice or never sent. */
function frameTally(sent: Frame[], stored: Frame[]) {
  const key = (f: Frame) => `${f.sequence_number}:${f.sha256}`;
  const kept = new Map<string, number>();
  for (const f of stored) kept.set(key(f), (kept.get(key(f)) ?? 0) + 1);
  const sentKeys = new Set(sent.map(key));
  const lost = sent.filter((f) => !kept.has(key(f))).length;
  let duplicated = 0;
  for (const [k, n] of kept) duplicated += sentKeys.has(k) ? n - 1 : n;
  return { lost, duplicated };
}

/** A link of the page's account whose socket traffic lands in `taps`. */
async function openLink() {
  const taps: SocketTap[] = [];
  const waiters = new Set<() => void>();
  const link = new TranscriptionLink({
    createSocket: tappedSockets(nodeSocket(), (tap) => {
      taps.push(tap);
      for (const wake of waiters) wake();
    }),
  });
  await link.connect();
  /** The first tap from `from` on that satisfies `test`. */
  const tapWhere = (test: (tap: SocketTap) => boolean, from = 0) =>
    new Promise<SocketTap>((resolve) => {
      const look = () => {
        const found = taps.slice(from).find(test);
        if (found) {
          waiters.delete(look);
          resolve(found);
        }
      };
      waiters.add(look);
      look();
    });
  return { link, taps, tapWhere };
}
type OpenLink = Awaited<ReturnType<typeof openLink>>;

const quantile = (values: number[], q: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
};
const ms = (value: number) => `${value.toFixed(1)} ms`;

describe.skipIf(!out)("dictation link figures", () => {
  beforeAll(async () => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await freshAccount();
  });
  afterEach(() => voiceService.releaseAcks());

  /** Opens a link, times `runs` recordings with `measure`, and reports the spread. */
  async function timeRecordings(
    label: string,
    runs: number,
    note: string,
    measure: (link: OpenLink, sessionId: string) => Promise<number>,
  ) {
    const open = await openLink();
    const times: number[] = [];
    for (let run = 0; run < runs; run++) {
      await open.link.startRecording("fr-FR");
      times.push(await measure(open, open.link.getRecordingSessionId()!));
    }
    open.link.disconnect();
    const spread = `p50 ${ms(quantile(times, 0.5))}  max ${ms(Math.max(...times))}`;
    report(`${label.padEnd(50)} ${spread}  over ${runs} ${note}`);
  }

  it("measures a dropped socket to the last resent chunk acknowledged", async () => {
    await timeRecordings(
      "dropped socket to last resent chunk acknowledged",
      knob("ORVANE_LINK_BENCH_DROPS", 10),
      "drops (floor 500 ms, the first reconnect wait)",
      async ({ link, taps, tapWhere }, sessionId) => {
        await voiceService.dropOnFrame(10 + Math.floor(random() * 20), sessionId);
        await voiceService.script({ session_id: sessionId, text: "Texte." });
        const from = taps.length;
        await sendNoise(link, CHUNKS, 5);
        const closed = await tapWhere((t) => t.kind === "close", from);
        const last = await tapWhere((t) => t.kind === "ack" && t.seq === CHUNKS, from);
        await link.finishRecording();
        return last.at - closed.at;
      },
    );
  });

  it("measures stop to transcript with an instant engine", async () => {
    await timeRecordings(
      "stop to transcript, instant engine",
      knob("ORVANE_LINK_BENCH_STOPS", 20),
      `recordings of ${CHUNKS} chunks`,
      async ({ link, taps, tapWhere }, sessionId) => {
        const from = taps.length;
        await sendNoise(link, CHUNKS);
        await tapWhere((t) => t.kind === "ack" && t.seq === CHUNKS, from);
        await voiceService.script({ session_id: sessionId, text: "Texte instantané." });
        const stopped = performance.now();
        expect(await link.finishRecording()).toBe("Texte instantané.");
        return performance.now() - stopped;
      },
    );
  });

  it(
    "soaks 100 recordings with drops and acknowledgement stalls",
    { timeout: 600_000 },
    async () => {
      const ROUNDS = knob("ORVANE_LINK_BENCH_SOAK_ROUNDS", 10);
      const PER_ROUND = 10;
      const STALL_ROUNDS = new Set([3, 7]);
      const links = await Promise.all(Array.from({ length: PER_ROUND }, openLink));
      const totals = { lost: 0, duplicated: 0, wrongTranscripts: 0, recordings: 0, stalled: 0 };

      for (let round = 0; round < ROUNDS; round++) {
        const stall = STALL_ROUNDS.has(round);
        // A stall holds every acknowledgement for 10 s, past the 8 s after which the link gives
        // up on its socket; chunks go about at the microphone's pace (one each 300 ms) so that
        // some follow the release, and the drop comes after it, so that each recording meets both.
        if (stall) await voiceService.withholdAcks();
        const release = stall
          ? new Promise((r) => setTimeout(r, 10_000)).then(() => voiceService.releaseAcks())
          : Promise.resolve();
        await Promise.all(
          links.map(async ({ link }, index) => {
            const text = `Dictée ${round}-${index}.`;
            await link.startRecording("fr-FR");
            const sessionId = link.getRecordingSessionId()!;
            const dropAfter = stall ? 36 + Math.floor(random() * 3) : Math.floor(random() * 39);
            await voiceService.dropOnFrame(dropAfter, sessionId);
            await voiceService.script({ session_id: sessionId, text });
            const sent = await sendNoise(link, CHUNKS, stall ? 300 : 10);
            await release;
            const transcript = await link.finishRecording();
            const { lost, duplicated } = frameTally(sent, await voiceService.stored(sessionId));
            totals.lost += lost;
            totals.duplicated += duplicated;
            if (transcript !== text || link.getLastTranscriptIncomplete() !== null)
              totals.wrongTranscripts++;
            totals.recordings++;
            if (stall) totals.stalled++;
          }),
        );
      }
      const socketsLost = links.reduce(
        (sum, { taps }) => sum + taps.filter((t) => t.kind === "close").length,
        0,
      );
      report(
        `soak: ${totals.recordings} recordings of ${CHUNKS} chunks, each with a dropped socket, ${totals.stalled} under an acknowledgement stall past 8 s (seed ${seed})`,
      );
      report(
        `    sockets lost and reopened ${socketsLost}; frames lost ${totals.lost}, frames duplicated ${totals.duplicated}, transcripts wrong or incomplete ${totals.wrongTranscripts}`,
      );
      for (const { link } of links) link.disconnect();
    },
  );
});
