// @vitest-environment node
// Figures of the word diff, taken only by bench/documents.sh (ORVANE_BENCH_OUT): `diffWords` at
// the token limit and just above it (the sentence path), and `renderDiffHtml` of 20 edits on a
// 5,000-word document. Wall time in Node, after a warm-up, so the engine has compiled the code.
import { appendFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { renderDiffHtml } from "./diff-html";
import { DIFF_TOKEN_LIMIT, diffWords, tokenize } from "./diff-words";
import type { EditInput } from "./locate-edit";

const out = process.env.ORVANE_BENCH_OUT;
const report = (line: string) => appendFileSync(out!, line + "\n");

const VOCABULARY = (
  "patient toux sèche depuis trois jours sans fièvre auscultation pulmonaire normale " +
  "tension artérielle stable traitement poursuivi contrôle prévu semaine prochaine douleur " +
  "thoracique absente examen clinique rassurant bilan sanguin demandé avis cardiologique"
).split(" ");

/** A repeatable French-looking text (mulberry32 draws): sentences of `perSentence` words. */
function words(count: number, perSentence: number): string[] {
  let seed = 1;
  const draw = () => {
    seed = (seed + 0x6d2b79f5) >>> 0;
    let t = seed;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const out: string[] = [];
  for (let i = 0; i < count; i++) {
    const word = VOCABULARY[Math.floor(draw() * VOCABULARY.length)]!;
    out.push((i + 1) % perSentence === 0 || i === count - 1 ? `${word}.` : word);
  }
  return out;
}

/** A benchmark's runs: ORVANE_DIFF_BENCH_RUNS when given (the smoke mode's few). */
const runs = (full: number) => Number(process.env.ORVANE_DIFF_BENCH_RUNS ?? full);

function timed(rounds: number, run: () => unknown): { p50: number; p95: number } {
  for (let i = 0; i < Math.min(50, rounds); i++) run();
  const times: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const started = performance.now();
    run();
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  const at = (q: number) => times[Math.min(times.length - 1, Math.floor(q * times.length))]!;
  return { p50: at(0.5), p95: at(0.95) };
}

const ms = (v: number) => v.toFixed(3).padStart(8);

describe.skipIf(!out)("word diff figures", () => {
  // One word changed in the first, a middle and the last sentence: the common prefix and suffix
  // cut nothing, so the whole text goes to the diff.
  function pair(count: number): [string, string] {
    const old = words(count, 10);
    const changed = [...old];
    for (const at of [0, Math.floor(count / 2), count - 1]) changed[at] = `modifié${at}`;
    changed[count - 1] += ".";
    return [old.join(" "), changed.join(" ")];
  }

  it("diffWords at the token limit and just above", () => {
    for (const count of [100, 101]) {
      const [a, b] = pair(count);
      const tokens = tokenize(a).length + tokenize(b).length;
      const segments = diffWords(a, b);
      // Both paths find the three changed words, not one replacement of the whole.
      expect(segments.filter((s) => s.kind === "added")).toHaveLength(3);
      const path = tokens <= DIFF_TOKEN_LIMIT ? "words" : "sentences";
      const { p50, p95 } = timed(runs(500), () => diffWords(a, b));
      report(
        `diffWords ${String(tokens).padStart(4)} tokens (${path.padEnd(9)})  p50 ${ms(p50)} ms  p95 ${ms(p95)} ms  (${runs(500)} runs)`,
      );
    }
  });

  it("renderDiffHtml of 20 edits on a 5,000-word document", () => {
    const all = words(5_000, 12);
    // Paragraphs of 100 words.
    const paragraphs: string[] = [];
    for (let i = 0; i < all.length; i += 100) paragraphs.push(all.slice(i, i + 100).join(" "));
    const text = paragraphs.join("\n\n");
    const flat = all.join(" ");
    const edits: EditInput[] = [];
    for (let e = 0; e < 20; e++) {
      const at = 120 + e * 240 + (e % 3) * 7;
      const oldWords = all.slice(at, at + 6);
      const newWords = [...oldWords];
      newWords[2] = `corrigé${e}`;
      edits.push({
        anchorBefore: all.slice(at - 5, at).join(" ") + " ",
        oldText: oldWords.join(" "),
        newText: newWords.join(" "),
      });
    }
    expect(flat.split(" ")).toHaveLength(5_000);
    const html = renderDiffHtml(text, edits);
    expect(html.match(/<ins /g)).toHaveLength(20);
    expect(html.match(/<del /g)).toHaveLength(20);
    const { p50, p95 } = timed(runs(100), () => renderDiffHtml(text, edits));
    report(
      `renderDiffHtml, 20 edits, 5000 words (${text.length} characters)  p50 ${ms(p50)} ms  p95 ${ms(p95)} ms  (${runs(100)} runs)`,
    );
  });
});
