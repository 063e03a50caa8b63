// Phone "stop" posted to text in the focused entry, taken only by bench/remote-control.sh
// (ORVANE_BENCH_OUT): the program signed in, each round a phone's "start" and "stop" with its
// text posted to the local service's mailbox; the program's 300 ms drain is the floor.
import { appendFileSync } from "node:fs";
import { describe, it } from "vitest";

import { landing, percentiles, startPhoneRemoteDesk, within10s } from "./dictation-support";

const out = process.env.ORVANE_BENCH_OUT;
const rounds = Number(process.env.ORVANE_REMOTE_BENCH_ROUNDS ?? 50);
const report = (line: string) => appendFileSync(out!, line + "\n");

describe.skipIf(!out)("phone stop to text figures", () => {
  it(`measures ${rounds} phone dictations pasted into the entry`, async () => {
    const desk = await startPhoneRemoteDesk("orvane-remote-bench-");
    try {
      const times: number[] = [];
      for (let i = 1; i <= rounds; i++) {
        const text = `Essai ${i}.`;
        const landed = landing(desk.window, text);
        await desk.phone({ kind: "start" });
        const posted = Date.now();
        await desk.phone({ kind: "stop", text });
        times.push((await within10s(landed, `round ${i}: no text`)) - posted);
        // The paste gives the clipboard back 80 ms after the target's last request.
        await new Promise((r) => setTimeout(r, 300));
      }
      report(`remote control: ${rounds} phone dictations, signed in, 300 ms drain`);
      report(`${"phone stop posted to text in the entry".padEnd(40)} ${percentiles(times)}`);
    } finally {
      await desk.stop();
    }
  });
});
