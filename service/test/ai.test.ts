import { describe, expect, it } from "vitest";
import { literalAssistantEngine, parseInstruction } from "../src/ai/engine.js";
import { anonymousId, createUser, useTestService } from "./helpers.js";

const env = useTestService();

const RESTRUCTURE = "/api/v1/ai-assistant/orvane/restructure";
const EDITS = "/api/v1/ai-assistant/orvane/edits";

async function asUser() {
  return env.api.bearer((await createUser(env.url)).access_token);
}

describe("restructure", () => {
  it("answers the dictated transcript itself, trimmed, and never writes clinical text", async () => {
    const auth = await asUser();
    const answer = await env.api.post(
      RESTRUCTURE,
      { transcript: "  toux sèche depuis trois jours \n", dictation_record_id: "rec-1" },
      auth,
    );
    expect(answer.status).toBe(200);
    expect(answer.json).toEqual({ text: "toux sèche depuis trois jours" });
  });

  it.each([
    [
      "the lines after the marker",
      "Rédige une observation.\nModèle à suivre : SOAP.\n\nTRANSCRIPTION :\n  Toux depuis hier.\nPas de fièvre. \n",
      "Toux depuis hier.\nPas de fièvre.",
    ],
    ["an empty transcript", "Rédige une observation.\n\nTRANSCRIPTION :\n   ", ""],
    ["the first marker only", "A\nTRANSCRIPTION :\nB\nTRANSCRIPTION :\nC", "B\nTRANSCRIPTION :\nC"],
    [
      "a marker inside a line, which is no marker",
      "voir TRANSCRIPTION : rien",
      "voir TRANSCRIPTION : rien",
    ],
  ])("answers an observation request with its transcript: %s", async (_name, transcript, text) => {
    const answer = await env.api.post(
      RESTRUCTURE,
      { transcript, language: "fr-FR", dictation_record_id: "rec-1" },
      await asUser(),
    );
    expect(answer.status).toBe(200);
    expect(answer.json).toEqual({ text });
  });

  it("serves an anonymous session, and no credential is 401", async () => {
    const anon = { "x-anonymous-session-id": await anonymousId(env.url) };
    expect((await env.api.post(RESTRUCTURE, { transcript: "a" }, anon)).json).toEqual({
      text: "a",
    });
    expect(
      (await env.api.post(EDITS, { window: "a", instruction: "supprime a" }, anon)).status,
    ).toBe(200);
    expect((await env.api.post(RESTRUCTURE, { transcript: "a" })).status).toBe(401);
  });

  it.each([
    ["remplace toux par fièvre", "Toux le matin, toux le soir.", "Toux le matin, fièvre le soir."],
    ["Remplace « Toux » par « Fièvre ».", "Toux et toux.", "Fièvre et toux."],
    ["remplace rhume par grippe", "Toux.", "Toux."],
    ["supprime le matin", "Toux le matin.", "Toux ."],
  ])("rewrites a document literally for %j", async (transcript, document, text) => {
    const answer = await env.api.post(RESTRUCTURE, { transcript, document }, await asUser());
    expect(answer.json).toEqual({ text });
  });

  it("answers 501 to a rewrite it cannot perform", async () => {
    const answer = await env.api.post(
      RESTRUCTURE,
      { transcript: "rédige une conclusion", document: "Toux." },
      await asUser(),
    );
    expect(answer.status).toBe(501);
    expect(answer.json.code).toBe("AI_UNSUPPORTED");
  });

  it.each([
    ["no transcript", {}],
    ["a blank transcript", { transcript: "  " }],
    ["a document that is not text", { transcript: "a", document: 3 }],
    ["a record id that is not text", { transcript: "a", dictation_record_id: 7 }],
    ["a language that is not text", { transcript: "a", language: ["fr"] }],
  ])("refuses %s with 422", async (_name, body) => {
    expect((await env.api.post(RESTRUCTURE, body, await asUser())).status).toBe(422);
  });
});

describe("edits", () => {
  it("locates the two literal instructions with up to 30 characters of anchor", async () => {
    const auth = await asUser();
    const window = `${"x".repeat(40)} toux sèche, toux grasse.`;
    const replaced = await env.api.post(
      EDITS,
      { window, instruction: "remplace toux par fièvre", caret: 3 },
      auth,
    );
    expect(replaced.json.edits).toEqual([
      { anchor_before: `${"x".repeat(29)} `, old_text: "toux", new_text: "fièvre" },
      { anchor_before: `${"x".repeat(17)} toux sèche, `, old_text: "toux", new_text: "fièvre" },
    ]);
    const removed = await env.api.post(
      EDITS,
      { window: "Toux sèche.", instruction: "supprime sèche" },
      auth,
    );
    expect(removed.json.edits).toEqual([
      { anchor_before: "Toux ", old_text: "sèche", new_text: "" },
    ]);
  });

  it.each([
    ["another instruction", { window: "Toux.", instruction: "améliore le style" }],
    ["a passage not in the window", { window: "Toux.", instruction: "supprime fièvre" }],
  ])("proposes none for %s", async (_name, body) => {
    expect((await env.api.post(EDITS, body, await asUser())).json).toEqual({ edits: [] });
  });

  it.each([
    ["no window", { instruction: "supprime a" }],
    ["a blank instruction", { window: "a", instruction: " " }],
    ["a caret past the window", { window: "a", instruction: "supprime a", caret: 5 }],
  ])("refuses %s with 422", async (_name, body) => {
    expect((await env.api.post(EDITS, body, await asUser())).status).toBe(422);
  });
});

describe("scripted answers", () => {
  it("answer the next calls as many times as asked, then the engine again", async () => {
    const auth = await asUser();
    await env.api.post("/__test/ai-answers", {
      operation: "ai.restructure",
      text: "Motif : toux.",
      times: 2,
    });
    for (let i = 0; i < 2; i++) {
      expect((await env.api.post(RESTRUCTURE, { transcript: "toux" }, auth)).json).toEqual({
        text: "Motif : toux.",
      });
    }
    expect((await env.api.post(RESTRUCTURE, { transcript: "toux" }, auth)).json).toEqual({
      text: "toux",
    });
  });

  it("script edits in their wire form, and rewrites of documents too", async () => {
    const auth = await asUser();
    await env.api.post("/__test/ai-answers", {
      operation: "ai.edits",
      edits: [{ old_text: "a", new_text: "b" }],
    });
    await env.api.post("/__test/ai-answers", { operation: "ai.restructure", text: "Réécrit." });
    expect((await env.api.post(EDITS, { window: "a", instruction: "x" }, auth)).json).toEqual({
      edits: [{ anchor_before: "", old_text: "a", new_text: "b" }],
    });
    expect(
      (await env.api.post(RESTRUCTURE, { transcript: "améliore", document: "a" }, auth)).json,
    ).toEqual({ text: "Réécrit." });
  });

  it("leave failures to the faults, under the operations' names", async () => {
    const auth = await asUser();
    await env.api.post("/__test/faults", { operation: "ai.restructure", status: 404 });
    await env.api.post("/__test/faults", { operation: "ai.edits", status: 503 });
    expect((await env.api.post(RESTRUCTURE, { transcript: "a" }, auth)).status).toBe(404);
    expect((await env.api.post(EDITS, { window: "a", instruction: "b" }, auth)).status).toBe(503);
  });

  it.each([
    ["an unknown operation", { operation: "chat.title", text: "a" }],
    ["a restructure without text", { operation: "ai.restructure" }],
    ["edits that are not a list", { operation: "ai.edits", edits: "a" }],
    ["an edit member that is not text", { operation: "ai.edits", edits: [{ old_text: 1 }] }],
    ["times below one", { operation: "ai.restructure", text: "a", times: 0 }],
  ])("refuse %s", async (_name, body) => {
    expect((await env.api.post("/__test/ai-answers", body)).status).toBe(422);
  });
});

describe("parseInstruction", () => {
  it.each([
    ["remplace a par b", { find: "a", replaceBy: "b" }],
    ["Remplacer « le  chat » par « le chien ».", { find: "le  chat", replaceBy: "le chien" }],
    ["supprime « la ligne »", { find: "la ligne", replaceBy: "" }],
    ["supprime", null],
    ["remplace « » par b", null],
    ["corrige a", null],
    // The first " par " after the searched text ends it; the replacement may hold others.
    ["remplace a par b par c", { find: "a", replaceBy: "b par c" }],
    ["REMPLACEZ\ta\nPAR\tb !.!", { find: "a", replaceBy: "b" }],
    ["remplace par par b", { find: "par", replaceBy: "b" }],
    ["remplace  par b", null],
    ["remplacerx a par b", null],
    ["remplace a parb", null],
    ["remplace a par  ", null],
    ["supprime a  par b", { find: "a  par b", replaceBy: "" }],
    ["supprime « a »  »", { find: "a »", replaceBy: "" }],
    ["supprime ' a ' ...", { find: "a", replaceBy: "" }],
    ["supprime …", { find: "…", replaceBy: "" }],
  ])("%j", (text, expected) => {
    expect(parseInstruction(text)).toEqual(expected);
  });

  // Long runs of spaces or dots: a backtracking search takes time growing with the square of
  // their length.
  const RUN = 256_000;
  it.each([
    ["spaces between the words and no « par »", `remplace a${" ".repeat(RUN)}b`, null],
    [
      "spaces before an ending that is no quote",
      `supprime a${" ".repeat(RUN)}b`,
      { find: `a${" ".repeat(RUN)}b`, replaceBy: "" },
    ],
    [
      "dots inside the text",
      `supprime a${".".repeat(RUN)}b`,
      { find: `a${".".repeat(RUN)}b`, replaceBy: "" },
    ],
    [
      "spaces before « par »",
      `remplace a${" ".repeat(RUN)}par${" ".repeat(RUN)}b`,
      { find: "a", replaceBy: "b" },
    ],
  ])("parses in one pass: %s", (_name, text, expected) => {
    expect(parseInstruction(text)).toEqual(expected);
  });
});

describe("the literal engine's search", () => {
  // A search that backs up takes the product of the two lengths on such a text.
  const text = "a".repeat(1_000_000);
  const find = `${"a".repeat(25_000)}b${"a".repeat(25_000)}`;

  it("goes over the text once: a passage that is not there is found nowhere", async () => {
    expect(
      await literalAssistantEngine.edits({ window: text, instruction: `supprime ${find}` }),
    ).toEqual([]);
    expect(
      await literalAssistantEngine.restructure({ transcript: `supprime ${find}`, document: text }),
    ).toBe(text);
  });

  it("finds what is there, without overlaps, then regardless of case", async () => {
    const edits = await literalAssistantEngine.edits({
      window: "aaaa Toux AaB",
      instruction: "remplace aa par x",
    });
    expect(edits.map((e) => [e.anchor_before, e.old_text])).toEqual([
      ["", "aa"],
      ["aa", "aa"],
    ]);
    const rewritten = await literalAssistantEngine.restructure({
      transcript: "remplace TOUX par fièvre",
      document: "toux, Toux.",
    });
    expect(rewritten).toBe("fièvre, fièvre.");
  });
});

describe("bounds of the assistant's requests", () => {
  const tooLong = (field: string, max: string) => ({
    code: "TEXT_TOO_LONG",
    detail: `Texte trop long : ${field} (au plus ${max} caractères)`,
  });

  it("answers the probe's instruction with 422, and a request sent beside it as usual", async () => {
    const auth = await asUser();
    const anon = { "x-anonymous-session-id": await anonymousId(env.url) };
    const instruction = `remplace a${" ".repeat(128_000)}b`;
    const [edits, me] = await Promise.all([
      env.api.post(EDITS, { window: "texte", instruction }, anon),
      env.api.get("/auth/me", auth),
    ]);
    expect(edits.status).toBe(422);
    expect(edits.json).toEqual(tooLong("instruction", "10\u202F000"));
    expect(me.status).toBe(200);
  });

  it.each([
    [
      "an instruction",
      EDITS,
      { window: "a", instruction: "x".repeat(10_001) },
      "instruction",
      "10\u202F000",
    ],
    [
      "a window",
      EDITS,
      { window: "x".repeat(200_001), instruction: "supprime x" },
      "window",
      "200\u202F000",
    ],
    [
      "a transcript",
      RESTRUCTURE,
      { transcript: "x".repeat(200_001) },
      "transcript",
      "200\u202F000",
    ],
    [
      "a rewrite's instruction",
      RESTRUCTURE,
      { transcript: "x".repeat(10_001), document: "a" },
      "transcript",
      "10\u202F000",
    ],
    [
      "a document",
      RESTRUCTURE,
      { transcript: "supprime a", document: "x".repeat(200_001) },
      "document",
      "200\u202F000",
    ],
  ])("refuses %s beyond its bound", async (_name, path, body, field, max) => {
    const answer = await env.api.post(path, body, await asUser());
    expect(answer.status).toBe(422);
    expect(answer.json).toEqual(tooLong(field, max));
  });

  it("serves requests at the bounds", async () => {
    const auth = await asUser();
    const instruction = `remplace a${" ".repeat(10_000 - 11)}b`;
    expect((await env.api.post(EDITS, { window: "a", instruction }, auth)).json).toEqual({
      edits: [],
    });
    const window = "toux ".repeat(40_000);
    const edits = await env.api.post(EDITS, { window, instruction: "supprime toux" }, auth);
    expect(edits.json.edits).toHaveLength(100);
    const transcript = "x".repeat(200_000);
    expect((await env.api.post(RESTRUCTURE, { transcript }, auth)).json).toEqual({
      text: transcript,
    });
  });
});
