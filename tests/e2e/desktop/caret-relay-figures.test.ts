// Caret relays per minute of the signed-in program with its room open, taken only by
// bench/caret-relay.sh (ORVANE_BENCH_OUT): with no phone, with a phone in the room that never
// asks, and with a phone asking every 2 s as a paired one does; counted at the local service.
import { appendFileSync } from "node:fs";
import { describe, it } from "vitest";

import { startRoomDesk } from "./room-support";

const out = process.env.ORVANE_BENCH_OUT;
const seconds = Number(process.env.ORVANE_CARET_BENCH_SECONDS ?? 60);
const report = (line: string) => appendFileSync(out!, line + "\n");

describe.skipIf(!out)("caret relay figures", () => {
  it(`counts caret relays over ${seconds} s per phase`, async () => {
    const desk = await startRoomDesk("orvane-caret-bench-", "Patient revu ce matin.");
    try {
      const measure = async (phase: string) => {
        const relays = async () => (await desk.relays()).caret_context ?? 0;
        const before = await relays();
        await new Promise((r) => setTimeout(r, seconds * 1000));
        const perMinute = (((await relays()) - before) * 60) / seconds;
        report(`${phase.padEnd(44)} relays/min ${perMinute.toFixed(1).padStart(7)}`);
      };
      report(`caret relay: room open, entry focused, ${seconds} s per phase`);
      await measure("no phone");
      const { phone } = await desk.joinPhone();
      await measure("a phone in the room that never asks");
      const stopAsking = phone.keepAsking();
      try {
        await measure("a paired phone asking every 2 s");
      } finally {
        stopAsking();
      }
    } finally {
      await desk.stop();
    }
  });
});
