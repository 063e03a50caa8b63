import { afterEach, describe, expect, it, vi } from "vitest";
import type { StorageScope } from "../../account";
import { installFakeBridge } from "../../shared/shell-client/testing";
import {
  LOCAL_LIBRARY_STORE_FILE,
  localStorageLibraryBackend,
  resolveLibraryBackend,
  storeFileLibraryBackend,
  type LibraryBackend,
} from "./backends";
import { LocalLibrary } from "./local-library";
import type { Template } from "./records";
import { addLocalTemplate, emptyLocalLibrary, setLibraryCache } from "./snapshot";

/** A backend over a map, with the keys the store file would hold. */
function memoryBackend(entries: Record<string, unknown> = {}) {
  const map = new Map<string, unknown>(Object.entries(entries));
  const store = {
    get: async <T>(key: string) => map.get(key) as T | undefined,
    set: async (key: string, value: unknown) => void map.set(key, value),
    delete: async (key: string) => map.delete(key),
    save: vi.fn(async () => undefined),
  };
  return { map, store, backend: storeFileLibraryBackend(store) };
}

function libraryAt(backend: LibraryBackend, start: StorageScope | null) {
  const at = { scope: start, anon: "anon:a1" as StorageScope };
  const library = new LocalLibrary(async () => backend, {
    current: () => at.scope,
    anonymous: () => at.anon,
  });
  return { library, at };
}

const input = { name: "Bilan", content: "<p>{âge}</p>", documentType: "letter" as const };

describe("LocalLibrary", () => {
  it("splits a signed-in write: the cache to the account, the stash to the anonymous scope", async () => {
    const { map, backend } = memoryBackend();
    const { library } = libraryAt(backend, "u:u1");
    const cached: Template = { ...addLocalTemplate(emptyLocalLibrary(), input).item, id: "t1" };

    await library.update(
      (s) => addLocalTemplate(setLibraryCache(s, "u1", [cached], []), input).snapshot,
    );

    const user = map.get("snapshot:u:u1") as ReturnType<typeof emptyLocalLibrary>;
    const anon = map.get("snapshot:anon:a1") as ReturnType<typeof emptyLocalLibrary>;
    expect(user.cache).toEqual({ userId: "u1", templates: [cached], shortcuts: [] });
    expect(user.stash).toEqual({ templates: [], shortcuts: [] });
    expect(user.knownUserIds).toEqual([]);
    expect(anon.stash.templates.map((t) => t.name)).toEqual(["Bilan"]);
    expect(anon.knownUserIds).toEqual(["u1"]);
    expect(anon.cache).toEqual(emptyLocalLibrary().cache);

    // Read back through a new page: each scope gives only its own half.
    const fresh = libraryAt(backend, "u:u1").library;
    const loaded = await fresh.load();
    expect(loaded.cache.templates).toEqual([cached]);
    expect(loaded.stash.templates.map((t) => t.name)).toEqual(["Bilan"]);
  });

  it("ignores what a scope does not own when reading it", async () => {
    const foreign = { ...emptyLocalLibrary(), knownUserIds: ["x"] };
    const stray = addLocalTemplate(setLibraryCache(foreign, "u9", [], []), input).snapshot;
    const { backend } = memoryBackend({ "snapshot:anon:a1": stray, "snapshot:u:u1": stray });
    const anon = await libraryAt(backend, "anon:a1").library.load();
    expect(anon.cache).toEqual(emptyLocalLibrary().cache);
    expect(anon.stash.templates).toHaveLength(1);
    const signed = await libraryAt(backend, "u:u1").library.load();
    expect(signed.cache.userId).toBe("u9");
    expect(signed.stash.templates).toHaveLength(1); // from the anonymous scope
    expect(signed.knownUserIds).toEqual(["x", "u9"]);
  });

  it("runs writes one after another, a failed one included, and writes nothing without scope", async () => {
    const { map, backend } = memoryBackend();
    const { library, at } = libraryAt(backend, "anon:a1");
    const writes = [
      library.update((s) => addLocalTemplate(s, { ...input, name: "A" }).snapshot),
      library.update(() => {
        throw new Error("refusé");
      }),
      library.update((s) => addLocalTemplate(s, { ...input, name: "B" }).snapshot),
    ];
    const settled = await Promise.allSettled(writes);
    expect(settled.map((r) => r.status)).toEqual(["fulfilled", "rejected", "fulfilled"]);
    expect((await library.load()).stash.templates.map((t) => t.name)).toEqual(["A", "B"]);

    at.scope = null;
    const before = new Map(map);
    const unchanged = await library.update((s) => addLocalTemplate(s, input).snapshot);
    expect(unchanged).toEqual(emptyLocalLibrary());
    expect(map).toEqual(before);
  });

  it("keeps memory as the backend has it when a write is refused", async () => {
    const { store } = memoryBackend();
    store.set = async () => {
      throw new Error("disque plein");
    };
    const { library } = libraryAt(storeFileLibraryBackend(store), "anon:a1");
    await expect(library.update((s) => addLocalTemplate(s, input).snapshot)).rejects.toThrow();
    expect((await library.load()).stash.templates).toEqual([]);
  });

  it("adopts the unassigned stash by id, merges a quarantined stash and purges a scope", async () => {
    const first = addLocalTemplate(emptyLocalLibrary(), { ...input, name: "Avant" });
    const legacy = addLocalTemplate(emptyLocalLibrary(), { ...input, name: "Ancien" }).snapshot;
    const { map, backend } = memoryBackend({
      "snapshot:anon:unassigned": first.snapshot,
      "snapshot:anon:a1": first.snapshot,
    });
    const { library } = libraryAt(backend, "anon:a1");

    await library.adoptUnassigned("anon:a1");
    expect(map.has("snapshot:anon:unassigned")).toBe(false);
    expect((await library.load()).stash.templates.map((t) => t.name)).toEqual(["Avant"]);

    await library.mergeStash(legacy);
    await library.mergeStash(legacy);
    expect((await library.load()).stash.templates.map((t) => t.name)).toEqual(["Avant", "Ancien"]);

    await library.purgeScope("anon:a1");
    expect(map.has("snapshot:anon:a1")).toBe(false);
    expect((await library.load()).stash.templates).toEqual([]);
  });
});

describe("backends", () => {
  afterEach(() => localStorage.clear());

  it("uses web storage under the scoped key outside the shell", async () => {
    const backend = await resolveLibraryBackend();
    expect(backend).toBe(localStorageLibraryBackend);
    await backend.set("anon:a1", '{"version":1}');
    expect(localStorage.getItem("orvane.local-library.v1:anon:a1")).toBe('{"version":1}');
  });

  it.each([
    ["opens", "store", () => 5],
    ["cannot open", "web", () => Promise.reject(new Error("illisible"))],
  ])("inside the shell, when the store file %s, picks the %s backend", async (_n, kind, load) => {
    const bridge = installFakeBridge();
    const saved = new Map<string, unknown>();
    bridge
      .on("plugin:store|load", load)
      .on("plugin:store|set", (a) => void saved.set(String(a.key), a.value))
      .on("plugin:store|save", () => null);
    try {
      const backend = await resolveLibraryBackend();
      await backend.set("anon:a1", '{"version":1}');
      if (kind === "store") {
        expect(bridge.callsTo("plugin:store|load")[0]?.args).toMatchObject({
          path: LOCAL_LIBRARY_STORE_FILE,
        });
        expect(saved.get("snapshot:anon:a1")).toEqual({ version: 1 });
        expect(bridge.callsTo("plugin:store|save")).toHaveLength(1);
      } else {
        expect(localStorage.getItem("orvane.local-library.v1:anon:a1")).toBe('{"version":1}');
      }
    } finally {
      bridge.remove();
    }
  });
});
