import { describe, expect, it, vi } from "vitest";
import { ApiError, type apiFetch } from "../account";
import { classifyAssistFailure } from "../delivery";
import {
  AssistantOutputRejectedError,
  createAssistantClient,
  isAssistantOutputRejectedError,
  toAssistantRejection,
} from "./assistant-client";

type Call = { path: string; body: unknown; signal?: AbortSignal };

function clientAnswering(answer: (call: Call) => unknown) {
  const calls: Call[] = [];
  const fetcher = vi.fn(async (path: string, options: { body?: unknown; signal?: AbortSignal }) => {
    const call = { path, body: options.body, signal: options.signal };
    calls.push(call);
    return answer(call);
  }) as unknown as typeof apiFetch;
  return { client: createAssistantClient(fetcher), calls };
}

const fail = (error: unknown) => () => {
  throw error;
};

describe("toAssistantRejection", () => {
  it.each([
    [
      "reason and reference",
      new ApiError(
        422,
        '{"code":"ORVANE_OUTPUT_REJECTED","details":{"reason":"pii","reference":"r-1"}}',
      ),
      { reason: "pii", reference: "r-1" },
    ],
    [
      "a missing member",
      new ApiError(422, '{"code":"ORVANE_OUTPUT_REJECTED","details":{"reason":"pii"}}'),
      { reason: "pii", reference: "unknown" },
    ],
    [
      "a body that is not JSON",
      new ApiError(422, "ORVANE_OUTPUT_REJECTED <html>"),
      { reason: "unknown", reference: "unknown" },
    ],
  ])("reads %s", (_name, error, expected) => {
    const rejection = toAssistantRejection(error);
    expect(rejection).toBeInstanceOf(AssistantOutputRejectedError);
    expect(rejection).toMatchObject(expected);
    expect(rejection?.message).toBe(
      `Sortie du modèle refusée par le garde-fou (${expected.reason}, réf. ${expected.reference})`,
    );
    expect(isAssistantOutputRejectedError(rejection)).toBe(true);
    expect(isAssistantOutputRejectedError(error)).toBe(false);
    expect(classifyAssistFailure(rejection)).toBe("refused");
  });

  it.each([
    ["a 422 without the marker", new ApiError(422, '{"code":"MISSING_FIELD"}')],
    ["the marker on another status", new ApiError(500, "ORVANE_OUTPUT_REJECTED")],
    ["no connection", new TypeError("fetch failed")],
  ])("is no rejection for %s", (_name, error) => {
    expect(toAssistantRejection(error)).toBeNull();
  });
});

describe("restructure", () => {
  it("sends the trimmed transcript with the record and answers the text, or the transcript", async () => {
    const { client, calls } = clientAnswering(({ body }) =>
      (body as { dictation_record_id?: string }).dictation_record_id
        ? { text: "Motif : toux" }
        : {},
    );
    expect(await client.restructure("  toux  ", "rec-1")).toBe("Motif : toux");
    expect(await client.restructure(" toux ")).toBe("toux");
    expect(calls.map((c) => c.body)).toEqual([
      { transcript: "toux", dictation_record_id: "rec-1" },
      { transcript: "toux" },
    ]);
    expect(calls[0]?.path).toBe("/api/v1/ai-assistant/orvane/restructure");
  });

  it("asks nothing for a blank transcript", async () => {
    const { client, calls } = clientAnswering(() => ({ text: "x" }));
    expect(await client.restructure(" \n ")).toBe("");
    expect(calls).toHaveLength(0);
  });

  // No local text ever stands in for the AI's: a missing endpoint is a failure like any other.
  it.each([
    ["404", new ApiError(404, "{}"), "unknown"],
    ["501", new ApiError(501, "{}"), "server"],
    ["500", new ApiError(500, "{}"), "server"],
    ["no connection", new TypeError("fetch failed"), "network"],
  ])("throws on %s", async (_name, error, kind) => {
    const { client } = clientAnswering(fail(error));
    const thrown = await client.restructure("toux").catch((e: unknown) => e);
    expect(thrown).toBe(error);
    expect(classifyAssistFailure(thrown)).toBe(kind);
  });

  it("throws a guard refusal as a rejection", async () => {
    const { client } = clientAnswering(fail(new ApiError(422, "ORVANE_OUTPUT_REJECTED")));
    await expect(client.restructure("toux")).rejects.toBeInstanceOf(AssistantOutputRejectedError);
  });
});

describe("editDocument", () => {
  it("rewrites with the instruction and the document, keeping the document without an answer", async () => {
    const { client, calls } = clientAnswering(() => ({}));
    expect(await client.editDocument("Texte.", "  supprime Texte  ", "rec-2")).toBe("Texte.");
    expect(calls[0]?.body).toEqual({
      transcript: "supprime Texte",
      document: "Texte.",
      dictation_record_id: "rec-2",
    });
    expect(await client.editDocument("Texte.", "   ")).toBe("Texte.");
    expect(calls).toHaveLength(1);
  });

  it.each([
    ["a refusal", new ApiError(422, "ORVANE_OUTPUT_REJECTED"), AssistantOutputRejectedError],
    ["a 404", new ApiError(404, ""), ApiError],
  ])("throws %s", async (_name, error, type) => {
    const { client } = clientAnswering(fail(error));
    await expect(client.editDocument("a", "b")).rejects.toBeInstanceOf(type);
  });
});

describe("proposeEdits", () => {
  it.each([
    ["a blank instruction", { window: "Texte" }, " ", 0],
    ["a blank window", { window: "  " }, "supprime x", 0],
  ])("gives nothing without a request for %s", async (_name, context, instruction, count) => {
    const { client, calls } = clientAnswering(() => ({ edits: [] }));
    expect(await client.proposeEdits(context, instruction)).toEqual({ edits: [], origin: "empty" });
    expect(calls).toHaveLength(count);
  });

  it("reads the wire form and keeps only effective edits", async () => {
    const { client, calls } = clientAnswering(() => ({
      edits: [
        { anchor_before: "Le ", old_text: "chat", new_text: "chien" },
        { old_text: "", new_text: "" },
        { old_text: 3, new_text: "ajout" },
        "not an edit",
      ],
    }));
    const proposal = await client.proposeEdits({ window: "Le chat", caret: 3 }, " remplace ");
    expect(proposal).toEqual({
      origin: "edits",
      edits: [
        { anchorBefore: "Le ", oldText: "chat", newText: "chien" },
        { anchorBefore: "", oldText: "", newText: "ajout" },
      ],
    });
    expect(calls[0]?.body).toEqual({ window: "Le chat", instruction: "remplace", caret: 3 });
    expect(calls[0]?.signal).toBeInstanceOf(AbortSignal);
  });

  it.each([
    ["no edits member", {}],
    ["edits that is not a list", { edits: "x" }],
    ["no answer", undefined],
  ])("counts %s as empty", async (_name, answer) => {
    const { client } = clientAnswering(() => answer);
    expect(await client.proposeEdits({ window: "a" }, "b")).toEqual({ edits: [], origin: "empty" });
  });

  it("gives guard-rejected for a refusal and throws any other failure", async () => {
    const refused = clientAnswering(fail(new ApiError(422, "ORVANE_OUTPUT_REJECTED")));
    expect(await refused.client.proposeEdits({ window: "a" }, "b")).toEqual({
      edits: [],
      origin: "guard-rejected",
    });
    const broken = clientAnswering(fail(new ApiError(500, "")));
    await expect(broken.client.modifyAroundCaret({ window: "a" }, "b")).rejects.toBeInstanceOf(
      ApiError,
    );
  });
});
