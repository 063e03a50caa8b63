// @vitest-environment node
// Figures of the text finishing, taken only by bench/assistant.sh (ORVANE_BENCH_OUT): the
// client's own cost of `finishDictationText` in assistant mode, from the transcript to the
// outcome, with the service's answers given at once by a scripted fetch (the restructuring, then
// the record's final text). Wall time, after a warm-up, so the engine has compiled the code.
import { appendFileSync } from "node:fs";
import { afterAll, beforeAll, describe, it, vi } from "vitest";

import { AuthStore } from "../account";
import { finishDictationText } from "./text-finishing";

const out = process.env.ORVANE_BENCH_OUT;
const report = (line: string) => appendFileSync(out!, line + "\n");

const TRANSCRIPT =
  "rédige-moi une observation pour un patient de 37 ans sans antécédents ni traitement " +
  "qui se présente pour une douleur thoracique depuis ce matin, sans fièvre, examen normal";
const ANSWER = JSON.stringify({
  text: "Motif : douleur thoracique. ATCD : aucun. Clinique : examen libre. Conclusion : ECG.",
});

const ROUNDS = Number(process.env.ORVANE_ASSISTANT_BENCH_ROUNDS ?? 5_000);

describe.skipIf(!out)("text finishing figures", () => {
  beforeAll(() => {
    AuthStore.setState({ anonId: "anon-bench", authReady: true });
    // The engine is a plain answer: the platform's own Response would add its stream work.
    const answer = (body: string) => ({
      ok: true,
      status: 200,
      headers: new Headers({ "Content-Type": "application/json" }),
      text: async () => body,
    });
    vi.stubGlobal("fetch", async (url: string) =>
      answer(url.endsWith("/restructure") ? ANSWER : "{}"),
    );
  });
  afterAll(() => vi.unstubAllGlobals());

  it("finishDictationText against an instant engine", async () => {
    const run = (i: number) =>
      finishDictationText({ recordId: `rec-${i % 16}`, mode: "assistant", rawText: TRANSCRIPT });
    for (let i = 0; i < Math.min(3_000, ROUNDS); i++) await run(i);
    const times: number[] = [];
    for (let i = 0; i < ROUNDS; i++) {
      const started = performance.now();
      const outcome = await run(i);
      times.push(performance.now() - started);
      if (outcome.warning !== null) throw new Error(`unexpected warning ${outcome.warning}`);
    }
    times.sort((a, b) => a - b);
    const at = (q: number) => times[Math.min(times.length - 1, Math.floor(q * times.length))]!;
    report(
      `finishDictationText, assistant, instant engine (${ROUNDS} rounds)  p50 ${at(0.5).toFixed(3)} ms  p99 ${at(0.99).toFixed(3)} ms`,
    );
  });
});
