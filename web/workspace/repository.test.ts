import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError, AuthStore } from "../account";
import { secondsFromNow, tokenWith } from "../account/testing";
import { localDocumentStore } from "./local-store";
import { newLocalDocument, type DocumentRecord } from "./records";
import { documentRepository, pushLocalDocuments, resetDocumentsUnavailable } from "./repository";

interface Sent {
  method: string;
  path: string;
  body: Record<string, unknown> | undefined;
}

/** A service holding documents by id; `fail` answers a method and path with a status. */
function fakeService() {
  const docs = new Map<string, Record<string, unknown>>();
  const sent: Sent[] = [];
  const failures = new Map<string, number>();
  const reply = (status: number, body?: unknown) =>
    new Response(body === undefined ? null : JSON.stringify(body), { status });
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const { pathname, search } = new URL(url);
    const method = init.method ?? "GET";
    const body = init.body
      ? (JSON.parse(init.body as string) as Record<string, unknown>)
      : undefined;
    sent.push({ method, path: pathname + search, body });
    const status = failures.get(`${method} ${pathname}`);
    if (status) return reply(status, { message: `échec ${status}` });
    const id = decodeURIComponent(pathname.split("/")[4] ?? "");
    if (!id && method === "GET") return reply(200, { documents: [...docs.values()] });
    if (!id && method === "POST") {
      const newId = (body?.id as string | undefined) ?? `srv-${docs.size + 1}`;
      if (docs.has(newId)) return reply(409, { message: "existe" });
      const doc = { updated_at: "2026-01-01T00:00:00Z", ...body, id: newId };
      docs.set(newId, doc);
      return reply(201, doc);
    }
    if (!docs.has(id)) return reply(404, { message: "Document introuvable" });
    if (method === "GET") return reply(200, docs.get(id));
    if (method === "DELETE") {
      docs.delete(id);
      return reply(204);
    }
    const doc = { ...docs.get(id), ...body, id };
    docs.set(id, doc);
    return reply(200, doc);
  });
  return {
    docs,
    sent,
    fail: (method: string, path: string, status: number) =>
      failures.set(`${method} ${path}`, status),
    calls: (method: string) => sent.filter((call) => call.method === method),
  };
}

const signIn = () =>
  AuthStore.getState().initializeFromTokens(
    tokenWith({ uid: "u-1", sub: "a@b.c", exp: secondsFromNow(3600) }),
    "r1",
  );

const local = (id: string, updatedAt: string): DocumentRecord => ({
  ...newLocalDocument({ title: `local ${id}`, htmlContent: `<p>${id}</p>` }),
  id,
  createdAt: "2026-01-01T00:00:00Z",
  updatedAt,
});

let service: ReturnType<typeof fakeService>;

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
  localDocumentStore.resetMemory();
  resetDocumentsUnavailable();
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: "a1", authReady: true }, true);
  service = fakeService();
});
afterEach(() => {
  vi.unstubAllGlobals();
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: null }, true);
});

describe("repository choice", () => {
  it("anonymous: the local store, never the service", async () => {
    const created = await documentRepository.create({ title: "Note", htmlContent: "<p>x</p>" });
    expect(await documentRepository.get(created.id)).toMatchObject({ title: "Note" });
    expect((await documentRepository.list()).map((doc) => doc.id)).toEqual([created.id]);
    await expect(documentRepository.get("absent")).rejects.toMatchObject({
      status: 404,
      message: "Document introuvable",
    });
    expect(service.sent).toEqual([]);
  });

  it("signed in: server copies, the search sent and applied again", async () => {
    signIn();
    service.docs.set("s1", { id: "s1", title: "Lettre", html_content: "<p>radius</p>" });
    service.docs.set("s2", { id: "s2", title: "Autre", html_content: "<p>rien</p>" });
    const found = await documentRepository.list({ search: " Radius " });
    expect(found.map((doc) => doc.id)).toEqual(["s1"]);
    expect(service.sent[0]?.path).toBe("/api/v1/documents?document_type=orvane&search=Radius");
    const created = await documentRepository.create({ htmlContent: "<p>a</p>" });
    expect(service.calls("POST")[0]?.body).toEqual({
      document_type: "orvane",
      title: "Sans titre",
      text_content: "a",
      html_content: "<p>a</p>",
    });
    expect(service.docs.has(created.id)).toBe(true);
  });

  it.each([
    ["a list", "GET"],
    ["a creation", "POST"],
  ])(
    "a 404 on the collection during %s switches the page to the local store",
    async (_n, method) => {
      signIn();
      service.fail(method, "/api/v1/documents", 404);
      if (method === "POST") await documentRepository.create({ title: "Hors ligne" });
      else expect(await documentRepository.list()).toEqual([]);
      expect(documentRepository.useLocal()).toBe(true);
      const before = service.sent.length;
      await documentRepository.create({ title: "Ensuite" });
      expect(service.sent.length).toBe(before);
      resetDocumentsUnavailable();
      expect(documentRepository.useLocal()).toBe(false);
    },
  );

  it.each([
    ["get", () => documentRepository.get("gone")],
    ["update", () => documentRepository.update("gone", { title: "t", htmlContent: "<p>x</p>" })],
  ])("a 404 on a document's address: %s fails with Document introuvable", async (_n, call) => {
    signIn();
    await expect(call()).rejects.toMatchObject({ status: 404, message: "Document introuvable" });
    expect(documentRepository.useLocal()).toBe(false);
  });

  it("deleting a document already gone is done, and the page stays on the service", async () => {
    signIn();
    await expect(documentRepository.delete("gone")).resolves.toBeUndefined();
    expect(documentRepository.useLocal()).toBe(false);
  });

  it("a 405 on a document's address means the service has no documents", async () => {
    signIn();
    service.fail("DELETE", "/api/v1/documents/x", 405);
    await documentRepository.delete("x");
    expect(documentRepository.useLocal()).toBe(true);
  });

  it.each([
    [500, "GET", "/api/v1/documents"],
    [403, "POST", "/api/v1/documents"],
  ])("another failure (%i on %s) propagates", async (status, method, path) => {
    signIn();
    service.fail(method, path, status);
    const call =
      method === "GET" ? documentRepository.list() : documentRepository.create({ title: "t" });
    await expect(call).rejects.toBeInstanceOf(ApiError);
    expect(documentRepository.useLocal()).toBe(false);
  });

  it("an update with only a title reads the document and sends its current body", async () => {
    signIn();
    service.docs.set("d", { id: "d", title: "Ancien", html_content: "<p>corps</p>" });
    const updated = await documentRepository.update("d", { title: " Nouveau ", status: "draft" });
    expect(updated).toMatchObject({ title: "Nouveau", htmlContent: "<p>corps</p>" });
    expect(service.calls("PUT")[0]?.body).toEqual({
      document_type: "orvane",
      title: "Nouveau",
      text_content: "corps",
      html_content: "<p>corps</p>",
    });
  });

  it("an update whose current document cannot be read fails with that error and sends nothing", async () => {
    signIn();
    service.docs.set("d", { id: "d", title: "Ancien", html_content: "<p>corps</p>" });
    service.fail("GET", "/api/v1/documents/d", 500);
    await expect(documentRepository.update("d", { title: "Nouveau" })).rejects.toMatchObject({
      status: 500,
    });
    expect(service.calls("PUT")).toEqual([]);
    expect(service.docs.get("d")).toMatchObject({ title: "Ancien" });
  });
});

describe("push after sign-in", () => {
  async function localDocs(...records: DocumentRecord[]) {
    signIn();
    for (const record of records) await localDocumentStore.put(record);
  }
  const localIds = async () => (await localDocumentStore.list()).map((doc) => doc.id);

  it("nothing without a signed-in account", async () => {
    await localDocumentStore.put(local("a", "2026-02-01T00:00:00Z"));
    expect(await pushLocalDocuments()).toEqual({ pushed: 0, kept: 0 });
    expect(service.sent).toEqual([]);
  });

  it("sends each document with its id, times and status, then drops the local copy", async () => {
    await localDocs(local("a", "2026-02-01T00:00:00Z"), local("b", "2026-02-02T00:00:00Z"));
    expect(await pushLocalDocuments()).toEqual({ pushed: 2, kept: 0 });
    expect(service.calls("POST").map((call) => call.body?.id)).toEqual(["b", "a"]);
    expect(service.docs.get("a")).toMatchObject({
      created_at: "2026-01-01T00:00:00Z",
      updated_at: "2026-02-01T00:00:00Z",
      status: "ready",
    });
    expect(await localIds()).toEqual([]);
  });

  it.each([
    ["older: the local copy replaces it", "2026-01-15T00:00:00Z", "local a", 1],
    [
      "later: it is kept and the local copy goes up under a new id",
      "2026-03-01T00:00:00Z",
      "serveur",
      2,
    ],
  ])("an id the service holds, its copy %s", async (_n, serverTime, titleOfA, count) => {
    service.docs.set("a", { id: "a", title: "serveur", updated_at: serverTime });
    await localDocs(local("a", "2026-02-01T00:00:00Z"));
    expect(await pushLocalDocuments()).toEqual({ pushed: 1, kept: 0 });
    expect(service.docs.get("a")?.title).toBe(titleOfA);
    expect(service.docs.size).toBe(count);
    expect([...service.docs.values()].some((doc) => doc.title === "local a")).toBe(true);
    expect(await localIds()).toEqual([]);
  });

  it("a 404 stops the push and keeps every document not yet sent", async () => {
    await localDocs(local("a", "2026-02-01T00:00:00Z"), local("b", "2026-02-02T00:00:00Z"));
    service.fail("POST", "/api/v1/documents", 404);
    expect(await pushLocalDocuments()).toEqual({ pushed: 0, kept: 2 });
    expect(service.calls("POST")).toHaveLength(1);
    expect(await localIds()).toEqual(["b", "a"]);
    expect(documentRepository.useLocal()).toBe(true);
  });

  it("another failure keeps that document and goes on with the next", async () => {
    service.docs.set("b", { id: "b", title: "serveur", updated_at: "2026-01-01T00:00:00Z" });
    await localDocs(local("a", "2026-02-01T00:00:00Z"), local("b", "2026-02-02T00:00:00Z"));
    service.fail("PUT", "/api/v1/documents/b", 500);
    expect(await pushLocalDocuments()).toEqual({ pushed: 1, kept: 1 });
    expect(await localIds()).toEqual(["b"]);
    expect(service.docs.get("b")?.title).toBe("serveur");
  });
});
