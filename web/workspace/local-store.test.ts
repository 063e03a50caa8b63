import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../account";
import {
  DOCUMENTS_STORAGE_KEY,
  idbGetAllDocuments,
  LocalDocumentStore,
  purgeLocalDocuments,
  scopedDocumentsDbName,
} from "./local-store";
import { newLocalDocument, type DocumentRecord } from "./records";

const anonymous = (anonId: string | null) =>
  AuthStore.setState({ authReady: true, isAuthenticated: false, user: null, anonId });
const signedIn = (id: string) =>
  AuthStore.setState({ authReady: true, isAuthenticated: true, user: { id }, anonId: "a1" });

const at = (id: string, updatedAt: string, fields: Partial<DocumentRecord> = {}) => ({
  ...newLocalDocument({ title: id, htmlContent: `<p>${id}</p>` }),
  id,
  updatedAt,
  ...fields,
});

const snapshotIds = (scope: `anon:${string}` | `u:${string}`) =>
  (
    JSON.parse(localStorage.getItem(`${DOCUMENTS_STORAGE_KEY}:${scope}`) ?? "[]") as {
      id: string;
    }[]
  )
    .map((doc) => doc.id)
    .sort();

let store: LocalDocumentStore;

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
  store = new LocalDocumentStore();
  anonymous("a1");
});
afterEach(() => {
  vi.restoreAllMocks();
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: null }, true);
});

describe("local documents", () => {
  it("list newest first, filtered by type and search, from the database after a reload", async () => {
    await store.put(at("b", "2026-01-02T00:00:00Z", { textContent: "Fracture du radius" }));
    await store.put(at("a", "2026-01-01T00:00:00Z"));
    await store.put(at("c", "2026-01-03T00:00:00Z", { title: "Lettre RADIUS" }));
    const ids = async (filter = {}) => (await store.list(filter)).map((doc) => doc.id);
    expect(await ids()).toEqual(["c", "b", "a"]);
    expect(await ids({ search: "  radius " })).toEqual(["c", "b"]);
    expect(await ids({ documentType: "autre" })).toEqual([]);

    store.resetMemory();
    localStorage.clear();
    expect(await ids({ documentType: "orvane" })).toEqual(["c", "b", "a"]);
    const stored = await idbGetAllDocuments(scopedDocumentsDbName("anon:a1"));
    expect(stored.map((doc) => doc.id).sort()).toEqual(["a", "b", "c"]);
  });

  it("update keeps what the patch lacks and derives the text and status", async () => {
    const created = await store.create({ title: "  ", htmlContent: "<p>un</p><p>deux</p>" });
    expect(created).toMatchObject({
      title: "Sans titre",
      textContent: "un\ndeux",
      status: "ready",
    });
    const renamed = await store.update(created.id, { title: " Lettre " });
    expect(renamed).toMatchObject({
      title: "Lettre",
      htmlContent: "<p>un</p><p>deux</p>",
      textContent: "un\ndeux",
      status: "ready",
    });
    expect(await store.update(created.id, { htmlContent: "<p></p>" })).toMatchObject({
      title: "Lettre",
      textContent: "",
      status: "draft",
    });
    await expect(store.update("absent", { title: "x" })).rejects.toThrow("Document introuvable");
    await expect(store.delete("absent")).resolves.toBeUndefined();
    await store.delete(created.id);
    expect(await store.get(created.id)).toBeNull();
    expect(snapshotIds("anon:a1")).toEqual([]);
  });

  it("writes queued together all land, in order", async () => {
    const writes = [
      store.put(at("x", "2026-01-01T00:00:00Z", { title: "premier" })),
      store.put(at("y", "2026-01-01T00:00:00Z")),
      store.put(at("x", "2026-01-02T00:00:00Z", { title: "second" })),
      store.delete("y"),
    ];
    await Promise.all(writes);
    store.resetMemory();
    expect((await store.list()).map((doc) => [doc.id, doc.title])).toEqual([["x", "second"]]);
    expect(snapshotIds("anon:a1")).toEqual(["x"]);
  });
});

describe("failing writes", () => {
  const failDatabase = () =>
    vi.spyOn(globalThis.indexedDB, "open").mockImplementation(() => {
      throw new Error("disque plein");
    });
  const failSnapshot = () =>
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("quota", "QuotaExceededError");
    });

  it.each([
    ["the database refuses: the snapshot keeps it", failDatabase],
    ["the snapshot refuses: the database keeps it", failSnapshot],
  ])("%s, and the next load finds it", async (_name, fail) => {
    await store.list();
    const spy = fail();
    await store.put(at("k", "2026-01-01T00:00:00Z"));
    spy.mockRestore();
    store.resetMemory();
    expect((await store.list()).map((doc) => doc.id)).toEqual(["k"]);
  });

  it("both refuse: the put fails, nothing is half-kept, and the next write goes through", async () => {
    await store.put(at("old", "2026-01-01T00:00:00Z", { title: "avant" }));
    const database = failDatabase();
    const snapshot = failSnapshot();
    await expect(store.put(at("new", "2026-01-02T00:00:00Z"))).rejects.toThrow(
      "Écriture locale impossible",
    );
    await expect(store.put(at("old", "2026-01-02T00:00:00Z", { title: "après" }))).rejects.toThrow(
      "Écriture locale impossible",
    );
    expect(await store.get("new")).toBeNull();
    expect((await store.get("old"))?.title).toBe("avant");
    database.mockRestore();
    snapshot.mockRestore();
    await store.put(at("new", "2026-01-03T00:00:00Z"));
    expect(snapshotIds("anon:a1")).toEqual(["new", "old"]);
  });

  it("without a settled account nothing is written", async () => {
    AuthStore.setState({ authReady: false });
    await expect(store.create({ title: "x" })).rejects.toThrow(
      "Identité non confirmée : écriture locale refusée",
    );
    expect(await store.list()).toEqual([]);
    expect(await store.get("x")).toBeNull();
  });

  it("without IndexedDB the snapshot alone is the store", async () => {
    vi.stubGlobal("indexedDB", undefined);
    await store.put(at("s", "2026-01-01T00:00:00Z"));
    store.resetMemory();
    expect((await store.list()).map((doc) => doc.id)).toEqual(["s"]);
    expect(snapshotIds("anon:a1")).toEqual(["s"]);
    vi.unstubAllGlobals();
  });
});

describe("scope change", () => {
  it("each account sees only its own documents", async () => {
    await store.put(at("anon-doc", "2026-01-01T00:00:00Z"));
    signedIn("42");
    expect(await store.list()).toEqual([]);
    await store.put(at("user-doc", "2026-01-02T00:00:00Z"));
    anonymous("a1");
    expect((await store.list()).map((doc) => doc.id)).toEqual(["anon-doc"]);
    signedIn("42");
    expect((await store.list()).map((doc) => doc.id)).toEqual(["user-doc"]);
    expect(snapshotIds("u:42")).toEqual(["user-doc"]);
  });

  it("a change during the load reads again, so one account's records never fill another's", async () => {
    await store.put(at("anon-doc", "2026-01-01T00:00:00Z"));
    signedIn("42");
    await store.put(at("user-doc", "2026-01-01T00:00:00Z"));
    anonymous("a1");
    store.resetMemory();
    const listing = store.list();
    const second = store.list();
    signedIn("42");
    expect((await listing).map((doc) => doc.id)).toEqual(["user-doc"]);
    expect((await second).map((doc) => doc.id)).toEqual(["user-doc"]);
    expect(store.loadedScope).toBe("u:42");
  });

  it("purge removes the scope's snapshot and database only", async () => {
    await store.put(at("anon-doc", "2026-01-01T00:00:00Z"));
    signedIn("42");
    await store.put(at("user-doc", "2026-01-01T00:00:00Z"));
    await purgeLocalDocuments("u:42");
    store.resetMemory();
    expect(await store.list()).toEqual([]);
    expect(snapshotIds("anon:a1")).toEqual(["anon-doc"]);
  });
});
