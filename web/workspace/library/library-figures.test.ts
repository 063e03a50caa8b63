// Figures of the local library's write chain, taken only by bench/library.sh (ORVANE_BENCH_OUT):
// 100 edits in a row of a library of 200 templates, each written to a store file held in
// memory; the time per edit and the bytes each edit writes.
import { appendFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { storeFileLibraryBackend } from "./backends";
import { LocalLibrary } from "./local-library";
import { addLocalTemplate, changeLocalTemplate } from "./snapshot";

const out = process.env.ORVANE_BENCH_OUT;
const report = (line: string) => appendFileSync(out!, line + "\n");

describe.skipIf(!out)("library write figures", () => {
  it("100 edits in a row of a library of 200 templates", async () => {
    const written: number[] = [];
    const values = new Map<string, unknown>();
    const store = {
      get: async <T>(key: string) => values.get(key) as T | undefined,
      set: async (key: string, value: unknown) => {
        written.push(new TextEncoder().encode(JSON.stringify(value)).length);
        values.set(key, value);
      },
      delete: async (key: string) => values.delete(key),
      save: async () => undefined,
    };
    const library = new LocalLibrary(async () => storeFileLibraryBackend(store), {
      current: () => "anon:bench",
      anonymous: () => "anon:bench",
    });
    const content = "<p>Motif :</p><p>{motif}</p><p>Examen clinique :</p><p>[à compléter]</p>";
    await library.update((s) => {
      let next = s;
      for (let i = 0; i < 200; i++) {
        next = addLocalTemplate(next, {
          name: `Modèle ${i}`,
          content,
          documentType: "letter",
        }).snapshot;
      }
      return next;
    });
    const ids = (await library.load()).stash.templates.map((t) => t.id);
    written.length = 0;

    const started = performance.now();
    await Promise.all(
      Array.from({ length: 100 }, (_, i) =>
        library.update(
          (s) => changeLocalTemplate(s, ids[i]!, { name: `Modèle revu ${i}` }).snapshot,
        ),
      ),
    );
    const elapsed = performance.now() - started;
    expect((await library.load()).stash.templates[99]!.name).toBe("Modèle revu 99");
    const perEdit = written.reduce((a, b) => a + b, 0) / written.length;
    report(
      `library write chain: 100 edits of 200 templates  ${(elapsed / 100).toFixed(3)} ms per edit  ${Math.round(perEdit)} bytes written per edit`,
    );
  });
});
