import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CorrectionLearner, type ObserverPorts } from "./learner";
import { learnedDescription } from "./ports";
import {
  bestWordWindow,
  extractCorrections,
  isPlausibleCorrection,
  locateObservedSpan,
  phoneticKey,
  similarity,
} from "./text";
import { FRENCH_STOP_WORDS } from "./stop-words";

const PASTED = "Le patient prend du Kardégik le matin.";
const BEFORE = "Motif : toux. ";
const TARGET = "Dossier (pid 7)";

interface Field {
  text: string;
  caret: number;
  target: string;
}

let field: Field;
let reads: number;
let recorded: { wrongForm: string; correctForm: string }[];
let removed: string[];
let notes: string[];
let failRecord: boolean;

function ports(): ObserverPorts {
  return {
    readWindow: async () => {
      reads += 1;
      if (field.text === "<unreadable>") throw new Error("AX_TEXT_UNAVAILABLE");
      return { windowText: field.text, caretOffset: field.caret, target: field.target };
    },
    record: async (entry) => {
      if (failRecord) throw new TypeError("Failed to fetch");
      recorded.push({ wrongForm: entry.wrongForm, correctForm: entry.correctForm });
      expect(entry).toMatchObject({ confirmed: false, source: "auto" });
      return { id: `c${recorded.length}` };
    },
    remove: async (id) => {
      removed.push(id);
      throw new Error("gone already");
    },
    notify: (pair) => notes.push(learnedDescription(pair.wrongForm, pair.correctForm)),
    isDesktop: () => true,
    schedule: (run, ms) => setTimeout(run, ms),
    cancel: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    now: () => Date.now(),
  };
}

/** The pasted sentence with `word` in place of the drug's name, as the field now holds it. */
function type(word: string, target = TARGET): void {
  const text = BEFORE + PASTED.replace("Kardégik", word);
  field = { text, caret: text.length, target };
}

const wait = (ms: number) => vi.advanceTimersByTimeAsync(ms);

beforeEach(() => {
  vi.useFakeTimers();
  field = { text: BEFORE + PASTED, caret: (BEFORE + PASTED).length, target: TARGET };
  reads = 0;
  recorded = [];
  removed = [];
  notes = [];
  failRecord = false;
});

afterEach(() => {
  vi.useRealTimers();
});

async function observing(): Promise<CorrectionLearner> {
  const learner = new CorrectionLearner(ports());
  await learner.observeInsertedText(` ${PASTED} `);
  return learner;
}

describe("the correction learner", () => {
  it("learns a word corrected by hand once, with its toast", async () => {
    await observing();
    type("Kardegic");
    await wait(300 + 1_000);
    expect(recorded).toEqual([{ wrongForm: "Kardégik", correctForm: "Kardegic" }]);
    expect(notes).toEqual(["« Kardégik » → « Kardegic »"]);
    await wait(10_000);
    expect(recorded).toHaveLength(1);
  });

  it("replaces the entry of a word typed letter by letter, deleting each earlier one", async () => {
    await observing();
    for (const step of ["K", "Kard", "Kardeg", "Kardegic"]) {
      type(step);
      await wait(1_600);
    }
    expect(recorded.map((r) => r.correctForm)).toEqual(["Kard", "Kardeg", "Kardegic"]);
    expect(removed).toEqual(["c1", "c2"]);
    expect(notes).toHaveLength(3);
    // A correct form that does not extend the last one is not learned again.
    type("Kardex");
    await wait(1_600);
    expect(recorded).toHaveLength(3);
  });

  it.each([
    ["an article", "le matin", "la matin"],
    ["four words", "prend du Kardégik le matin", "avale son comprimé chaque soir"],
    ["another drug", "Kardégik", "Doliprane"],
  ])("learns nothing from %s", async (_name, from, to) => {
    await observing();
    const text = BEFORE + PASTED.replace(from, to);
    field = { ...field, text, caret: text.length };
    await wait(5_000);
    expect(recorded).toEqual([]);
  });

  it("compares nothing when the text is back as pasted within the second", async () => {
    await observing();
    type("Kardegic");
    await wait(600);
    type("Kardégik");
    await wait(10_000);
    expect(recorded).toEqual([]);
  });

  it("waits for a second without change, whatever the typing before", async () => {
    await observing();
    type("Kardegi");
    await wait(900);
    type("Kardegic");
    await wait(900);
    expect(recorded).toEqual([]);
    await wait(700);
    expect(recorded).toEqual([{ wrongForm: "Kardégik", correctForm: "Kardegic" }]);
  });

  it.each([
    ["another window has the focus", () => type("Kardegic", "Messagerie (pid 9)")],
    ["the field is cleared", () => (field = { ...field, text: "", caret: 0 })],
    ["the field cannot be read", () => (field = { ...field, text: "<unreadable>" })],
  ])("ends the observation when %s", async (_name, change) => {
    await observing();
    change();
    await wait(300);
    const after = reads;
    type("Kardegic");
    await wait(5_000);
    expect(reads).toBe(after);
    expect(recorded).toEqual([]);
  });

  it("ends an observation at its first poll after two minutes", async () => {
    await observing();
    await wait(120_000);
    const after = reads;
    type("Kardegic");
    await wait(5_000);
    expect(reads).toBe(after);
    expect(recorded).toEqual([]);
  });

  it("forgets a pair the service refused, so that it is learned later", async () => {
    await observing();
    failRecord = true;
    type("Kardegic");
    await wait(1_300);
    expect(notes).toEqual([]);
    failRecord = false;
    type("Kardégik");
    await wait(600);
    type("Kardegic");
    await wait(1_300);
    expect(recorded).toEqual([{ wrongForm: "Kardégik", correctForm: "Kardegic" }]);
  });

  it("stops a running observation at a new paste, and reads nothing outside the desktop", async () => {
    const learner = await observing();
    await learner.observeInsertedText("   ");
    await learner.observeInsertedText("Autre texte collé ici.");
    type("Kardegic");
    await wait(5_000);
    expect(recorded).toEqual([]);

    const outside = new CorrectionLearner({ ...ports(), isDesktop: () => false });
    reads = 0;
    await outside.observeInsertedText(PASTED);
    await outside.learnFromAppliedEdits([
      { anchorBefore: "", oldText: "Kardégik", newText: "Kardegic" },
    ]);
    await wait(5_000);
    expect([reads, recorded.length]).toEqual([0, 0]);
  });

  it("learns from applied edits, then watches the last edit's new text", async () => {
    const learner = new CorrectionLearner(ports());
    field = { text: "Traitement : Kardegic le matin.", caret: 21, target: TARGET };
    await learner.learnFromAppliedEdits([
      { anchorBefore: "", oldText: "", newText: "" },
      { anchorBefore: "Traitement : ", oldText: "Kardégik", newText: "Kardegic" },
    ]);
    expect(recorded).toEqual([{ wrongForm: "Kardégik", correctForm: "Kardegic" }]);
    field = { ...field, text: "Traitement : Kardégic le matin." };
    await wait(1_300);
    expect(recorded.at(-1)).toEqual({ wrongForm: "Kardegic", correctForm: "Kardégic" });
  });
});

describe("plausible corrections", () => {
  it.each<[string, string, boolean]>([
    ["Kardégik", "Kardegic", true],
    ["Kardégik", "Cardégic", true],
    ["Kardégik", "Kard", true],
    ["Kardégik", "K", false],
    ["le", "la", false],
    ["le matin.", "la matin", false],
    ["epileptique", "épileptique", true],
    ["du Kardégik", "le Kardegic", true],
    ["prend du Kardégik le", "prend le Kardegic au", false],
    ["Doliprane", "paracétamol", false],
    ["« Kardégik, »", "Kardégik", false],
    ["épistique", "épileptique", true],
    ["", "Kardegic", false],
  ])("%s → %s: %s", (wrong, correct, plausible) => {
    expect(isPlausibleCorrection(wrong, correct)).toBe(plausible);
  });

  it("has the phonetic keys and similarities the rules rest on", () => {
    expect(
      ["Kardégik", "Cardégic", "Doliprane", "paracétamol", "agneau", "quinine"].map(phoneticKey),
    ).toEqual(["krdjk", "krdjk", "dlprn", "prstml", "n", "kn"]);
    expect(similarity("kardegik", "kardegic")).toBe(0.875);
    expect(FRENCH_STOP_WORDS.size).toBe(176);
  });

  it("extracts each replacement once, without its punctuation", () => {
    expect(
      extractCorrections(
        "Kardégik matin, Kardégik soir ; pas de Doliprane.",
        "Kardegic matin, Kardegic soir ; pas de paracétamol.",
      ),
    ).toEqual([{ wrongForm: "Kardégik", correctForm: "Kardegic" }]);
    expect(extractCorrections("", "x")).toEqual([]);
    expect(extractCorrections("Même texte", "Même texte")).toEqual([]);
  });
});

describe("locating the observed span", () => {
  const span = "prend du Kardégik le matin";
  it.each<[string, string, string, string, string | null]>([
    [
      "between its contexts",
      "Il prend du Kardegic le matin. Fin",
      "Il ",
      ". Fin",
      span.replace("Kardégik", "Kardegic"),
    ],
    [
      "by its words after its context",
      "Il prend du Kardegic le matin et le soir encore bien",
      "Il ",
      "§",
      "prend du Kardegic le matin",
    ],
    ["as it was", `x ${span} y`, "", "", span],
    [
      "by its words anywhere",
      "Note: prend du Kardegic le matin.",
      "",
      "",
      "prend du Kardegic le matin",
    ],
    ["nowhere in a cleared field", "", "Il ", "", null],
    ["nowhere in unrelated text", "Bonjour", "", "", null],
  ])("finds it %s", (_name, text, before, after, expected) => {
    expect(locateObservedSpan(text, span, before, after)).toBe(expected);
  });

  it("prefers the first run of the span's size on equal scores", () => {
    expect(bestWordWindow("abcd abcd", "abcd")).toBe("abcd");
    expect(bestWordWindow("…", "abcd")).toBeNull();
  });
});
