import { describe, expect, it } from "vitest";
import type { Template, TextShortcut } from "./records";
import {
  emptyLocalLibrary,
  libraryPromptTexts,
  libraryTemplates,
  markStashDeclined,
  markStashPromoted,
  mergeByName,
  parseLocalLibrary,
  planStashMerge,
  type LocalLibrarySnapshot,
} from "./snapshot";

const T0 = "2026-01-01T00:00:00.000Z";

function template(id: string, name: string): Template {
  return {
    id,
    name,
    description: null,
    content: "<p>x</p>",
    documentType: "medical_observation",
    isDefault: false,
    aiInstructions: null,
    createdAt: T0,
    updatedAt: T0,
  };
}

function shortcut(id: string, name: string): TextShortcut {
  return { id, name, aliases: [], content: "texte", createdAt: T0, updatedAt: T0 };
}

function library(patch: Partial<LocalLibrarySnapshot>): LocalLibrarySnapshot {
  return { ...emptyLocalLibrary(), ...patch };
}

describe("parseLocalLibrary", () => {
  const stored = {
    version: 1,
    stash: { templates: [template("local-1", "Bilan")], shortcuts: "pas une liste" },
    cache: { userId: 42, templates: [template("t1", "A")], shortcuts: [shortcut("s1", "neuro")] },
    knownUserIds: ["u1"],
    declinedForUserIds: null,
  };

  it.each([
    ["no text", null],
    ["an empty text", ""],
    ["invalid JSON", "{version: 1"],
    ["a list", "[]"],
    ["version 2", JSON.stringify({ ...stored, version: 2 })],
    ["no version", JSON.stringify({ ...stored, version: undefined })],
  ])("reads %s as the empty library", (_name, text) => {
    expect(parseLocalLibrary(text)).toEqual(emptyLocalLibrary());
  });

  it("takes the lists that are lists and the members it can show", () => {
    const withJunk = {
      ...stored,
      stash: { ...stored.stash, templates: [...stored.stash.templates, null, { name: "sans id" }] },
    };
    expect(parseLocalLibrary(JSON.stringify(withJunk))).toEqual({
      version: 1,
      stash: { templates: [template("local-1", "Bilan")], shortcuts: [] },
      cache: {
        userId: null,
        templates: [template("t1", "A")],
        shortcuts: [shortcut("s1", "neuro")],
      },
      knownUserIds: ["u1"],
      declinedForUserIds: [],
    });
  });
});

describe("mergeByName", () => {
  it("keeps one item per name regardless of case and spaces, the stash's in the cache's place", () => {
    const cache = [template("t1", "Bilan annuel"), template("t2", "Courrier"), template("t3", " ")];
    const stash = [template("local-1", "  bilan ANNUEL "), template("local-2", "Certificat")];
    expect(mergeByName(stash, cache).map((t) => t.id)).toEqual(["local-1", "t2", "t3", "local-2"]);
  });

  it("keeps items of blank names apart by id", () => {
    const merged = mergeByName(
      [template("local-1", "")],
      [template("t1", ""), template("t2", " ")],
    );
    expect(merged.map((t) => t.id)).toEqual(["t1", "t2", "local-1"]);
  });

  it("shows an anonymous template over a cached one of the same name", () => {
    const snapshot = library({
      stash: { templates: [template("local-1", "bilan")], shortcuts: [] },
      cache: { userId: "u1", templates: [template("t1", "Bilan")], shortcuts: [] },
    });
    expect(libraryTemplates(snapshot)).toEqual([template("local-1", "bilan")]);
  });
});

describe("planStashMerge", () => {
  const stash = {
    templates: [template("local-1", "Bilan"), template("local-2", "Nouveau")],
    shortcuts: [shortcut("local-3", "neuro ok")],
  };
  const account = [template("t9", " BILAN ")];

  it.each([
    ["an empty stash", library({}), "u1", { action: "noop", reason: "empty" }],
    [
      "a user who declined",
      library({ stash, declinedForUserIds: ["u1"] }),
      "u1",
      { action: "noop", reason: "declined" },
    ],
    [
      "a stash all on the account",
      library({ stash: { templates: [template("local-1", "bilan")], shortcuts: [] } }),
      "u1",
      { action: "mark-cleared", templates: [], shortcuts: [] },
    ],
    [
      "the first account seen here",
      library({ stash }),
      "u1",
      { action: "auto", templates: [stash.templates[1]], shortcuts: stash.shortcuts },
    ],
    [
      "the only account known here",
      library({ stash, knownUserIds: ["u1"] }),
      "u1",
      { action: "auto", templates: [stash.templates[1]], shortcuts: stash.shortcuts },
    ],
    [
      "another account known here",
      library({ stash, knownUserIds: ["u0"] }),
      "u1",
      { action: "confirm", templates: [stash.templates[1]], shortcuts: stash.shortcuts },
    ],
  ])("plans %s", (_name, snapshot, userId, plan) => {
    expect(planStashMerge(snapshot, userId, account, [])).toEqual(plan);
  });

  it("matches an account item by id too, and never a blank-named item without id", () => {
    const snapshot = library({
      stash: { templates: [template("t9", "Renommé"), template("", " ")], shortcuts: [] },
    });
    expect(planStashMerge(snapshot, "u1", account, [])).toEqual({
      action: "auto",
      templates: [template("", " ")],
      shortcuts: [],
    });
  });
});

describe("markStashPromoted and markStashDeclined", () => {
  const snapshot = library({
    stash: {
      templates: [template("local-1", "A"), template("local-2", "B")],
      shortcuts: [shortcut("local-3", "c"), shortcut("local-4", "d")],
    },
    knownUserIds: ["u0"],
    declinedForUserIds: ["u1", "u2"],
  });

  it("keeps only the failed uploads and makes the user known, no longer declined", () => {
    expect(markStashPromoted(snapshot, "u1", ["local-2"], [])).toEqual({
      ...snapshot,
      stash: { templates: [template("local-2", "B")], shortcuts: [] },
      knownUserIds: ["u0", "u1"],
      declinedForUserIds: ["u2"],
    });
  });

  it("records a decline once in both lists", () => {
    const declined = markStashDeclined(markStashDeclined(snapshot, "u3"), "u3");
    expect(declined.knownUserIds).toEqual(["u0", "u3"]);
    expect(declined.declinedForUserIds).toEqual(["u1", "u2", "u3"]);
    expect(declined.stash).toEqual(snapshot.stash);
  });
});

describe("libraryPromptTexts", () => {
  const one = "L’ajouter à ce compte ? Il restera aussi en cache local.";
  const many = "Les ajouter à ce compte ? Ils resteront aussi en cache local.";
  it.each([
    [1, 0, "1 modèle trouvé sur cet ordinateur", one],
    [0, 1, "1 raccourci trouvé sur cet ordinateur", one],
    [3, 0, "3 modèles trouvés sur cet ordinateur", many],
    [1, 1, "1 modèle et 1 raccourci trouvés sur cet ordinateur", many],
    [2, 5, "2 modèles et 5 raccourcis trouvés sur cet ordinateur", many],
  ])("%i template(s) and %i shortcut(s)", (t, s, title, description) => {
    expect(libraryPromptTexts(t, s)).toEqual({ title, description });
  });
});
