// isEditInstruction per call on 2,000-character dictated texts, run by bench/voice-edits.sh in
// Node: texts without an instruction (every rule searched to the end), and with one at the end.
import { isEditInstruction } from "../../web/deep-text/analysis";

const SENTENCE =
  "Le patient, âgé de 54 ans, consulte pour une toux sèche depuis trois jours, sans fièvre, " +
  "avec une gêne respiratoire modérée dans la partie basse du thorax ; pas d'antécédent notable. ";

function textOf(ending: string): string {
  let text = "";
  while (text.length + ending.length < 2_000) text += SENTENCE;
  return (text.slice(0, 2_000 - ending.length) + ending).slice(0, 2_000);
}

const ROUNDS = Number(process.env.ORVANE_INSTRUCTION_BENCH_ROUNDS ?? 2_000);
const cases: [string, string][] = [
  ["plain dictation", textOf("")],
  [
    "instruction at the end",
    textOf(" dans la conclusion mets une reprise à J8"),
  ],
];

const percentile = (sorted: number[], p: number) =>
  sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;

console.log(
  `voice edits: isEditInstruction on 2,000-character texts, ${ROUNDS} calls each`,
);
for (const [name, text] of cases) {
  for (let i = 0; i < 200; i++) isEditInstruction(text); // warm-up
  const times: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    const start = performance.now();
    isEditInstruction(text);
    times.push((performance.now() - start) * 1000);
  }
  times.sort((a, b) => a - b);
  const row = `${name}`.padEnd(28);
  console.log(
    `${row} p50 ${percentile(times, 50).toFixed(1).padStart(7)} µs  p99 ${percentile(times, 99).toFixed(1).padStart(7)} µs`,
  );
}
