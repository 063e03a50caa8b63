import { beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore, currentStorageScope, getScopedItem, setScopedItem } from "../../account";
import { secondsFromNow, tokenWith } from "../../account/testing";
import {
  DOCUMENT_LINKS_KEY,
  DOCUMENT_LINKS_MIGRATED_KEY,
  DOCUMENT_LINKS_PENDING_KEY,
  documentLinkOf,
  historyIdOfActivity,
  linksOfDocument,
  readPendingLinks,
  type DocumentActivityLink,
} from "./link-store";
import {
  linkRecordToDocument,
  refreshDocumentLinks,
  syncPendingDocumentLinks,
  unlinkDeletedDocument,
} from "./links";

interface Call {
  method: string;
  path: string;
  body: Record<string, unknown> | undefined;
}

/** Answers each link PUT with the next queued reply (200 when none), and records every call. */
function fakeService() {
  const calls: Call[] = [];
  const replies: (() => Response | Promise<Response>)[] = [];
  let recordings: unknown[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const { pathname } = new URL(url);
    const body = init.body
      ? (JSON.parse(init.body as string) as Record<string, unknown>)
      : undefined;
    calls.push({ method: init.method ?? "GET", path: pathname, body });
    if (pathname.endsWith("/recordings")) {
      return new Response(JSON.stringify({ records: recordings }), { status: 200 });
    }
    return (replies.shift() ?? (() => new Response("{}", { status: 200 })))();
  });
  return {
    calls,
    reply: (status: number, body: unknown) =>
      replies.push(
        () => new Response(typeof body === "string" ? body : JSON.stringify(body), { status }),
      ),
    replyWith: (answer: () => Promise<Response>) => replies.push(answer),
    setRecordings: (list: unknown[]) => (recordings = list),
    puts: () => calls.filter((c) => c.method === "PUT"),
  };
}

const signIn = (uid = "u-1") =>
  AuthStore.getState().initializeFromTokens(
    tokenWith({ uid, sub: `${uid}@b.c`, exp: secondsFromNow(3600) }),
    "r1",
  );

const link = (documentId: string, extra: Partial<DocumentActivityLink> = {}) => ({
  documentId,
  documentTitle: "",
  kind: "voice_dictation" as const,
  summary: "texte",
  createdAt: "2026-12-16T10:00:00Z",
  ...extra,
});

let service: ReturnType<typeof fakeService>;

beforeEach(() => {
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: "a1", authReady: true }, true);
  service = fakeService();
});

describe("sending links", () => {
  it("stores, sends with only_if_unlinked and forgets the pending id", async () => {
    signIn();
    await linkRecordToDocument("h1", link("d1", { activityId: "act-1" }));
    expect(service.puts()).toEqual([
      {
        method: "PUT",
        path: "/api/v1/voice-recognition/history/h1/document",
        body: { document_id: "d1", only_if_unlinked: true },
      },
    ]);
    expect(readPendingLinks(currentStorageScope())).toEqual([]);
    expect(getScopedItem(DOCUMENT_LINKS_PENDING_KEY, currentStorageScope())).toBeNull();
    expect(documentLinkOf("h1")).toMatchObject({ documentId: "d1", activityId: "act-1" });
    expect(historyIdOfActivity("act-1")).toBe("h1");
    expect(linksOfDocument("d1")).toEqual([expect.objectContaining({ historyId: "h1" })]);
  });

  it.each([
    ["409 CONFLICT", 409, { code: "CONFLICT" }, true],
    ["404 NOT_FOUND", 404, { code: "NOT_FOUND" }, true],
    ["403 FORBIDDEN", 403, { code: "FORBIDDEN" }, true],
    ["400", 400, { detail: "mauvais" }, true],
    ["422", 422, "texte", true],
    ["409 of another code", 409, { code: "DOCUMENT_EXISTS" }, false],
    ["404 without code", 404, "Not Found", false],
    ["403 with the code of 404", 403, { code: "NOT_FOUND" }, false],
    ["503", 503, { code: "DOWN" }, false],
  ])("after a %s the link is dropped: %s", async (_name, status, body, dropped) => {
    signIn();
    service.reply(status, body);
    await linkRecordToDocument("h1", link("d1"));
    const scope = currentStorageScope();
    expect(readPendingLinks(scope)).toEqual(dropped ? [] : ["h1"]);
    expect(documentLinkOf("h1") === null).toBe(dropped);
  });

  it("keeps a link pending through a network failure and sends it next time", async () => {
    signIn();
    service.replyWith(() => Promise.reject(new TypeError("Failed to fetch")));
    await linkRecordToDocument("h1", link("d1"));
    expect(readPendingLinks(currentStorageScope())).toEqual(["h1"]);
    await syncPendingDocumentLinks();
    expect(service.puts()).toHaveLength(2);
    expect(readPendingLinks(currentStorageScope())).toEqual([]);
  });

  it("queues every stored link once per scope, and sends nothing while signed out", async () => {
    const scope = "anon:a1" as const;
    setScopedItem(
      DOCUMENT_LINKS_KEY,
      scope,
      JSON.stringify({ h1: link("d1"), bad: 3, h2: { documentId: "" } }),
    );
    await syncPendingDocumentLinks();
    expect(readPendingLinks(scope)).toEqual(["h1"]);
    expect(getScopedItem(DOCUMENT_LINKS_MIGRATED_KEY, scope)).toMatch(/^\d{4}-/);
    expect(service.calls).toEqual([]);
  });

  it("sends a link made while another send runs, and one relinked during its own send", async () => {
    signIn();
    let release!: () => void;
    service.replyWith(
      () => new Promise((resolve) => (release = () => resolve(new Response("{}")))),
    );
    const first = linkRecordToDocument("h1", link("d1"));
    await vi.waitFor(() => expect(service.puts()).toHaveLength(1));
    const second = linkRecordToDocument("h2", link("d2"));
    const again = linkRecordToDocument("h1", link("d3"));
    expect(second).toBe(first);
    release();
    await Promise.all([first, second, again]);
    expect(service.puts().map((c) => [c.path.split("/")[5], c.body?.document_id])).toEqual([
      ["h1", "d1"],
      ["h1", "d3"],
      ["h2", "d2"],
    ]);
    expect(readPendingLinks(currentStorageScope())).toEqual([]);
  });

  it("reads unreadable storage as empty", async () => {
    const scope = "anon:a1" as const;
    setScopedItem(DOCUMENT_LINKS_KEY, scope, "{pas du json");
    setScopedItem(DOCUMENT_LINKS_PENDING_KEY, scope, JSON.stringify(["h1", 2, "h1", null]));
    expect(documentLinkOf("h1")).toBeNull();
    expect(readPendingLinks(scope)).toEqual(["h1"]);
  });
});

describe("deleted documents and refreshes", () => {
  it("makes no service call for a document whose links were never sent", async () => {
    service.reply(503, "down");
    await linkRecordToDocument("h1", link("d1"));
    signIn();
    // Signed in now, but h1 is still pending: only the local copy goes.
    const scope = currentStorageScope();
    setScopedItem(DOCUMENT_LINKS_KEY, scope, JSON.stringify({ h1: link("d1") }));
    setScopedItem(DOCUMENT_LINKS_PENDING_KEY, scope, JSON.stringify(["h1"]));
    setScopedItem(DOCUMENT_LINKS_MIGRATED_KEY, scope, "2026-01-01T00:00:00Z");
    await unlinkDeletedDocument("d1");
    expect(service.calls).toEqual([]);
    expect(documentLinkOf("h1")).toBeNull();
    expect(readPendingLinks(scope)).toEqual([]);
  });

  it("unlinks sent links of a deleted document on the service", async () => {
    signIn();
    await linkRecordToDocument("h1", link("d1"));
    await linkRecordToDocument("h2", link("d2"));
    service.calls.length = 0;
    await unlinkDeletedDocument("d1");
    expect(service.puts().map((c) => c.body)).toEqual([
      { document_id: null, only_if_unlinked: false },
    ]);
    expect(documentLinkOf("h2")).not.toBeNull();
  });

  it("replaces a document's sent links by the service's list, keeping pending ones", async () => {
    signIn();
    await linkRecordToDocument("h-old", link("d1", { documentTitle: "Titre", activityId: "a1" }));
    await linkRecordToDocument("h-gone", link("d1"));
    service.reply(503, "down");
    service.reply(503, "down");
    await linkRecordToDocument("h-pending", link("d1"));
    service.setRecordings([
      {
        id: "h-old",
        mode: "assistant",
        final_text: " ",
        raw_transcript: "  brut\n texte ",
        created_at: "2026-12-16T11:00:00Z",
      },
      { id: "h-new", mode: "autre", final_text: "x".repeat(200) },
      { final_text: "sans id" },
    ]);
    expect(await refreshDocumentLinks("d1")).toBe(true);
    const links = Object.fromEntries(linksOfDocument("d1").map((l) => [l.historyId, l]));
    expect(Object.keys(links).sort()).toEqual(["h-new", "h-old", "h-pending"]);
    expect(links["h-old"]).toMatchObject({
      documentTitle: "Titre",
      activityId: "a1",
      kind: "assistant",
      summary: "brut texte",
      createdAt: "2026-12-16T11:00:00Z",
    });
    expect(links["h-new"]).toMatchObject({ kind: "voice_dictation", documentTitle: "" });
    expect(links["h-new"]!.summary).toHaveLength(140);
  });

  it("refreshes nothing when signed out", async () => {
    expect(await refreshDocumentLinks("d1")).toBe(false);
    expect(await refreshDocumentLinks("")).toBe(false);
  });
});
