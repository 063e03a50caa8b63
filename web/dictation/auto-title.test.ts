import { describe, expect, it, vi } from "vitest";
import type { apiFetch } from "../account";
import type { DocumentRecord } from "../workspace";
import {
  AutoTitler,
  generateTitleFromBody,
  MISSING_CHAT_ID,
  type TitleRequest,
} from "./auto-title";

describe("generateTitleFromBody", () => {
  function chatAnswering(answers: Record<string, unknown>) {
    const calls: [string, unknown][] = [];
    const fetcher = vi.fn(async (path: string, options: { body?: unknown }) => {
      calls.push([path, options.body]);
      return answers[path.replace(/^\/api\/v1\/chat\/[^/]+/, "")] ?? answers[path];
    }) as unknown as typeof apiFetch;
    return { fetcher, calls };
  }

  it("creates a conversation, sends the whole text and reads the title", async () => {
    const { fetcher, calls } = chatAnswering({
      "/api/v1/chat": { data: { id: "c/1" } },
      "/generate-title": { title: "  Toux sèche  " },
    });
    expect(await generateTitleFromBody("\u00A0toux sèche depuis hier ", fetcher)).toBe(
      "Toux sèche",
    );
    expect(calls).toEqual([
      ["/api/v1/chat", { title: null }],
      ["/api/v1/chat/c%2F1/messages", { content: "toux sèche depuis hier", attachment_ids: [] }],
      ["/api/v1/chat/c%2F1/generate-title", undefined],
    ]);
  });

  it.each([
    ["a title that is not text", { title: 3 }, ""],
    ["a title in data", { data: { title: "Bilan" } }, "Bilan"],
  ])("reads %s", async (_name, answer, title) => {
    const { fetcher } = chatAnswering({ "/api/v1/chat": { id: 7 }, "/generate-title": answer });
    expect(await generateTitleFromBody("texte", fetcher)).toBe(title);
  });

  it("asks nothing for a blank text and fails on a conversation without id", async () => {
    const { fetcher, calls } = chatAnswering({ "/api/v1/chat": {} });
    expect(await generateTitleFromBody(" \u00A0 ", fetcher)).toBe("");
    expect(calls).toEqual([]);
    await expect(generateTitleFromBody("texte", fetcher)).rejects.toThrow(MISSING_CHAT_ID);
  });
});

describe("AutoTitler", () => {
  const doc = (title: string) => ({ id: "d1", title }) as DocumentRecord;

  function titler(options: { generated?: string; stored?: string } = {}) {
    let stored = options.stored ?? "Sans titre";
    const generate = vi.fn(async () => options.generated ?? "Toux sèche");
    const update = vi.fn(async (_id: string, patch: { title: string }) => {
      stored = patch.title;
      return doc(stored);
    });
    const t = new AutoTitler({ generate, documents: { get: async () => doc(stored), update } });
    const heard: string[] = [];
    t.onTitle((event) => heard.push(event.title));
    return { t, generate, update, heard };
  }
  const request = (extra: Partial<TitleRequest> = {}): TitleRequest => ({
    documentId: "d1",
    title: "",
    bodyText: "toux sèche",
    phase: "committed",
    ...extra,
  });

  it("titles a document once per page, whatever the later texts", async () => {
    const { t, generate, update, heard } = titler();
    const first = t.onFirstBodyText(request());
    expect(t.onFirstBodyText(request({ bodyText: "autre" }))).toBe(first);
    expect(await first).toBe("Toux sèche");
    expect(await t.onFirstBodyText(request({ phase: "fill" }))).toBeNull();
    expect(generate).toHaveBeenCalledTimes(1);
    expect(update).toHaveBeenCalledWith("d1", { title: "Toux sèche" });
    expect(heard).toEqual(["Toux sèche"]);
  });

  it.each([
    ["a partial text", request({ phase: "partial" })],
    ["a document with a title", request({ title: "Mon bilan" })],
    ["a blank body", request({ bodyText: "\u00A0 " })],
  ])("leaves %s alone", async (_name, r) => {
    const { t, generate } = titler();
    expect(await t.onFirstBodyText(r)).toBeNull();
    expect(generate).not.toHaveBeenCalled();
  });

  it.each([
    ["keeps a title the user gave meanwhile", { stored: "Titre du médecin" }],
    ["stores no empty title", { generated: " " }],
    ["stores no default title", { generated: "Sans titre" }],
  ])("%s", async (_name, options) => {
    const { t, update, heard } = titler(options);
    expect(await t.onFirstBodyText(request())).toBeNull();
    expect(update).not.toHaveBeenCalled();
    expect(heard).toEqual([]);
  });

  it("stays silent when the generation fails", async () => {
    const { t, generate } = titler();
    generate.mockRejectedValueOnce(new Error("503"));
    expect(await t.onFirstBodyText(request())).toBeNull();
  });
});
