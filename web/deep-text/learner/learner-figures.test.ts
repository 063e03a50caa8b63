// @vitest-environment node
// Figures of the learner's comparison, taken only by bench/learner.sh (ORVANE_BENCH_OUT):
// `extractCorrections` per call on texts of 2,000 characters. Wall time in Node, after a
// warm-up, so the engine has compiled the code.
import { appendFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { extractCorrections } from "./text";

const out = process.env.ORVANE_BENCH_OUT;
const TEXT_CHARS = 2_000;
const RUNS = Number(process.env.ORVANE_LEARNER_BENCH_RUNS ?? 500);

const SENTENCES = [
  "Le patient prend du Kardégik le matin.",
  "Auscultation pulmonaire normale, pas de fièvre depuis trois jours.",
  "Tension artérielle stable à treize sur huit.",
  "Traitement poursuivi, contrôle prévu la semaine prochaine.",
  "Douleur thoracique absente, examen clinique rassurant.",
  "Bilan sanguin demandé avec avis cardiologique.",
];

/** Sentences in turn until the text has `TEXT_CHARS` characters; `ends` false drops their full stops. */
function clinicalText(ends = true): string {
  let text = "";
  for (let i = 0; text.length < TEXT_CHARS; i += 1) {
    const sentence = SENTENCES[i % SENTENCES.length]!;
    text += (text ? " " : "") + (ends ? sentence : sentence.replace(".", ""));
  }
  return text.slice(0, TEXT_CHARS);
}

function perCall(run: () => unknown): { p50: number; p99: number } {
  for (let i = 0; i < Math.min(50, RUNS); i += 1) run();
  const times: number[] = [];
  for (let i = 0; i < RUNS; i += 1) {
    const started = performance.now();
    run();
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  const quantile = (q: number) => times[Math.min(times.length - 1, Math.floor(q * times.length))]!;
  return { p50: quantile(0.5), p99: quantile(0.99) };
}

describe.skipIf(!out)("correction learner figures", () => {
  const cases: [string, string, string, number][] = [
    ["one word corrected", clinicalText(), clinicalText().replace("Kardégik", "Kardegic"), 1],
    [
      "every drug name corrected",
      clinicalText(),
      clinicalText().replaceAll("Kardégik", "Kardegic"),
      1,
    ],
    [
      "no sentence end, both ends",
      clinicalText(false),
      clinicalText(false).replace(/^Le /, "La ").replace(/\S+$/, "soir"),
      0,
    ],
    ["nothing in common", clinicalText(), clinicalText().split("").reverse().join(""), 0],
  ];

  it.each(cases)("extractCorrections, %s", (name, before, after, pairs) => {
    expect(before).toHaveLength(TEXT_CHARS);
    expect(Math.abs(after.length - TEXT_CHARS)).toBeLessThan(20);
    expect(extractCorrections(before, after)).toHaveLength(pairs);
    const { p50, p99 } = perCall(() => extractCorrections(before, after));
    appendFileSync(
      out!,
      `extractCorrections, 2000 characters, ${name.padEnd(28)} p50 ${p50.toFixed(3).padStart(8)} ms  p99 ${p99.toFixed(3).padStart(8)} ms  (${RUNS} calls)\n`,
    );
  });
});
