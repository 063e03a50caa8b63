import { act, fireEvent, render, screen } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Each test loads the modules afresh: the scope watcher, the task chain and the start-up are
// once per page.
let account: typeof import("../../account");
let workspace: typeof import("../../workspace");
let ui: typeof import("../../shared/ui");

beforeEach(async () => {
  vi.resetModules();
  globalThis.indexedDB = new IDBFactory();
  // The start-up's refresh finds no service: the stored pair stays ("unavailable").
  vi.stubGlobal(
    "fetch",
    vi.fn(() => Promise.reject(new TypeError("hors ligne"))),
  );
  account = await import("../../account");
  workspace = await import("../../workspace");
  ui = await import("../../shared/ui");
  account.configureAccountStorage((await import("./main-account-stores")).mainAccountStores());
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

type Scope = `u:${string}` | `anon:${string}`;

const T1 = "2026-01-01T00:00:00.000Z";
const T2 = "2026-02-01T00:00:00.000Z";

const doc = (id: string, updatedAt = T1) => ({
  ...workspace.newLocalDocument({ title: id, htmlContent: `<p>${id}</p>` }),
  id,
  updatedAt,
});

const signedIn = (id: string, authReady = true) =>
  account.AuthStore.setState({
    authReady,
    isAuthenticated: true,
    user: { id },
    accessToken: `t-${id}`,
    refreshToken: `r-${id}`,
    anonId: "n1",
  });

const anonymous = (anonId: string | null) =>
  account.AuthStore.setState({
    authReady: true,
    isAuthenticated: false,
    user: null,
    accessToken: null,
    refreshToken: null,
    anonId,
  });

/** Waits for every purge and restore queued so far. */
const settled = () => account.serializeStorageTask(() => Promise.resolve());

const listedIds = async () => (await workspace.localDocumentStore.list()).map((d) => d.id).sort();

const idsIn = (key: string) =>
  (JSON.parse(localStorage.getItem(key) ?? "[]") as { id: string }[]).map((d) => d.id).sort();

const dbIds = async (scope: Scope | "legacy") => {
  const name =
    scope === "legacy" ? "legacy:vantrel-orvane-docs" : workspace.scopedDocumentsDbName(scope);
  return (await workspace.idbGetAllDocuments(name)).map((d) => d.id).sort();
};

const dbNames = async () => (await indexedDB.databases()).map((db) => db.name).sort();

const LINKS = "orvane.document-activity-links.v1";
const PENDING = "orvane.document-activity-links.pending.v1";

describe("an account's data across sign-out, sign-in and switch", () => {
  it("keeps two drafts at sign-out, says so, and brings them back at the next sign-in", async () => {
    signedIn("A");
    await account.bootstrapAccountStorage();
    await workspace.localDocumentStore.put(doc("d1"));
    await workspace.localDocumentStore.put(doc("d2"));
    localStorage.setItem(`${PENDING}:u:A`, JSON.stringify(["r1"]));

    await account.logoutKeepingDrafts();
    await settled();
    expect(ui.ToastStore.getState().toasts).toMatchObject([
      {
        title: "Brouillons conservés",
        description:
          "3 brouillon(s) non synchronisé(s) seront conservés hors ligne et restaurés à votre reconnexion",
      },
    ]);
    expect(localStorage.getItem("orvane.documents.v1:u:A")).toBeNull();
    expect(localStorage.getItem(`${PENDING}:u:A`)).toBeNull();
    expect(await dbNames()).toEqual(["legacy:vantrel-orvane-docs:u:A"]);
    expect(await listedIds()).toEqual([]);
    expect(account.registeredUserScopes()).toEqual([]);

    signedIn("A");
    await settled();
    expect(await listedIds()).toEqual(["d1", "d2"]);
    expect(localStorage.getItem(`${PENDING}:u:A`)).toBe('["r1"]');
    expect(Object.keys(localStorage).filter((k) => k.startsWith("legacy:"))).toEqual([]);
    expect(await dbNames()).not.toContain("legacy:vantrel-orvane-docs:u:A");
  });

  it("shows none of A's documents once B signs in, and A's come back only to A", async () => {
    signedIn("A");
    await account.bootstrapAccountStorage();
    await workspace.localDocumentStore.put(doc("a1"));
    workspace.DocumentStore.getState().replaceList([doc("a1")]);
    workspace.DocumentStore.getState().setOpenDocumentId("a1");
    localStorage.setItem(`${LINKS}:u:A`, JSON.stringify({ rec: { documentId: "a1" } }));
    localStorage.setItem("orvane-workspace-id", "w-A");

    signedIn("B");
    expect(workspace.DocumentStore.getState()).toMatchObject({
      documents: [],
      openDocumentId: null,
    });
    expect(localStorage.getItem("orvane-workspace-id")).toBeNull();
    await settled();
    expect(await listedIds()).toEqual([]);
    await workspace.localDocumentStore.put(doc("b1"));
    expect(await listedIds()).toEqual(["b1"]);
    expect(localStorage.getItem(`${LINKS}:u:A`)).toBeNull();
    expect(localStorage.getItem(`legacy:${LINKS}:u:A`)).toBe('{"rec":{"documentId":"a1"}}');

    signedIn("A");
    await settled();
    expect(await listedIds()).toEqual(["a1"]);
    expect(localStorage.getItem(`${LINKS}:u:A`)).toBe('{"rec":{"documentId":"a1"}}');
  });

  it("brings the drafts back to a session that gets its user id during the run", async () => {
    signedIn("A");
    await account.bootstrapAccountStorage();
    await workspace.localDocumentStore.put(doc("d1"));
    await account.logoutKeepingDrafts();
    await settled();
    expect(await listedIds()).toEqual([]);

    // Signed in, the user not known yet: no scope.
    account.AuthStore.setState({ isAuthenticated: true, user: {}, accessToken: "t-A" });
    expect(account.currentStorageScope()).toBeNull();
    account.AuthStore.setState({ user: { id: "A" } });
    await settled();
    expect(await listedIds()).toEqual(["d1"]);
    expect(await dbNames()).not.toContain("legacy:vantrel-orvane-docs:u:A");
  });

  it("an anonymous sign-out of nothing unsynchronised shows no toast", async () => {
    signedIn("A");
    await account.bootstrapAccountStorage();
    await account.logoutKeepingDrafts();
    expect(ui.ToastStore.getState().toasts).toEqual([]);
    expect(account.currentStorageScope()).toBe("anon:n1");
  });
});

describe("start-up", () => {
  it.each([
    ["a registry that lists it", JSON.stringify(["u:OLD", 7])],
    ["a registry that is not JSON", "{pas du json"],
  ])("quarantines another account's data found with %s", async (_, registry) => {
    localStorage.setItem("orvane.storage-scope.registry.v1", registry);
    localStorage.setItem(`${LINKS}:u:OLD`, '{"r":{"documentId":"o1"}}');
    localStorage.setItem(`${PENDING}:u:OLD`, '["r"]');
    localStorage.setItem("orvane.remote-pairing.v1", "{}");
    await workspace.idbPutDocuments(workspace.scopedDocumentsDbName("u:OLD"), [doc("o1")]);
    await workspace.idbPutDocuments(workspace.scopedDocumentsDbName("u:DBONLY"), [doc("x1")]);
    signedIn("A", false);

    await account.bootstrapAccountStorage();
    expect(account.currentStorageScope()).toBe("u:A");
    expect(localStorage.getItem(`${LINKS}:u:OLD`)).toBeNull();
    expect(localStorage.getItem(`${PENDING}:u:OLD`)).toBeNull();
    expect(localStorage.getItem("orvane.remote-pairing.v1")).toBeNull();
    expect(localStorage.getItem(`legacy:${LINKS}:u:OLD`)).toBe('{"r":{"documentId":"o1"}}');
    expect(localStorage.getItem(`legacy:${PENDING}:u:OLD`)).toBe('["r"]');
    expect(idsIn("legacy:orvane.documents.v1:u:OLD")).toEqual(["o1"]);
    expect(idsIn("legacy:orvane.documents.v1:u:DBONLY")).toEqual(["x1"]);
    const names = await dbNames();
    expect(names).toEqual(expect.arrayContaining(["legacy:vantrel-orvane-docs:u:DBONLY"]));
    expect(names).not.toEqual(expect.arrayContaining(["vantrel-orvane-docs:u:OLD"]));
    expect(names).not.toEqual(expect.arrayContaining(["vantrel-orvane-docs:u:DBONLY"]));
    expect(account.registeredUserScopes()).not.toContain("u:OLD");
  });

  it.each([
    ["legacy list writes lost, no database", true],
    ["legacy writes lost, documents in the database", false],
  ])("a quarantine that does not read back deletes nothing (%s)", async (_, withoutDb) => {
    if (withoutDb) vi.stubGlobal("indexedDB", undefined);
    localStorage.setItem("orvane.documents.v1:u:OLD", JSON.stringify([doc("o1")]));
    localStorage.setItem(`${LINKS}:u:OLD`, '{"r":{}}');
    localStorage.setItem("orvane.storage-scope.registry.v1", '["u:OLD"]');
    if (!withoutDb) {
      await workspace.idbPutDocuments(workspace.scopedDocumentsDbName("u:OLD"), [doc("o2")]);
    }
    const setItem = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, k, v) {
      if (!k.startsWith("legacy:")) setItem.call(this, k, v);
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    signedIn("A");

    await account.bootstrapAccountStorage();
    expect(warn).toHaveBeenCalledWith(
      "[orvane] quarantaine du compte impossible, données conservées",
    );
    expect(idsIn("orvane.documents.v1:u:OLD")).toEqual(["o1"]);
    expect(localStorage.getItem(`${LINKS}:u:OLD`)).toBe('{"r":{}}');
    expect(account.registeredUserScopes()).toContain("u:OLD");
    if (!withoutDb) expect(await dbIds("u:OLD")).toEqual(["o2"]);
  });

  it.each([
    ["lists its databases", (f: IDBFactory) => f],
    ["cannot list its databases", (f: IDBFactory) => Object.assign(f, { databases: undefined })],
    [
      "fails to list them",
      (f: IDBFactory) => Object.assign(f, { databases: () => Promise.reject(new Error("non")) }),
    ],
  ])("moves older versions' data aside once, in a browser that %s", async (_, factory) => {
    await workspace.idbPutDocuments("vantrel-orvane-docs", [doc("old1")]);
    globalThis.indexedDB = factory(globalThis.indexedDB as IDBFactory);
    localStorage.setItem("orvane.documents.v1", JSON.stringify([doc("old2")]));
    localStorage.setItem("legacy:orvane.documents.v1", "[]");
    localStorage.setItem(LINKS, '{"r":{}}');
    vi.spyOn(Date, "now").mockReturnValue(1_765_000_000_000);

    expect(await account.quarantineLegacyData()).toEqual({
      moved: ["orvane.documents.v1", LINKS, "vantrel-orvane-docs"],
    });
    expect(localStorage.getItem("legacy:orvane.documents.v1")).toBe("[]");
    expect(idsIn("legacy:orvane.documents.v1#1765000000000")).toEqual(["old2"]);
    expect(localStorage.getItem(`legacy:${LINKS}`)).toBe('{"r":{}}');
    expect(localStorage.getItem(LINKS)).toBeNull();
    expect(await dbIds("legacy")).toEqual(["old1"]);
    expect(localStorage.getItem("orvane.storage-scope.migrated.v1")).toMatch(/^\d{4}-\d\d-\d\dT/);

    localStorage.setItem(LINKS, '{"s":{}}');
    expect(await account.quarantineLegacyData()).toEqual({ moved: [] });
    expect(localStorage.getItem(LINKS)).toBe('{"s":{}}');
  });
});

describe("a floating window", () => {
  it("adopts anonymous data but never purges another account's", async () => {
    anonymous(null);
    localStorage.setItem(`${LINKS}:anon:unassigned`, '{"r":{}}');
    await account.bootstrapAccountStorage({ secondaryWindow: true });
    anonymous("n1");
    await vi.waitFor(() => expect(localStorage.getItem(`${LINKS}:anon:n1`)).toBe('{"r":{}}'));

    signedIn("A");
    localStorage.setItem(`${LINKS}:u:A`, '{"a":{}}');
    signedIn("B");
    await settled();
    expect(localStorage.getItem(`${LINKS}:u:A`)).toBe('{"a":{}}');
    expect(localStorage.getItem(`legacy:${LINKS}:u:A`)).toBeNull();
  });
});

describe("anonymous adoption", () => {
  it("moves what was written before the anonymous id under it, without duplicates", async () => {
    anonymous(null);
    await account.bootstrapAccountStorage();
    const key = "orvane.documents.v1";
    localStorage.setItem(`${key}:anon:unassigned`, JSON.stringify([doc("x"), doc("y")]));
    localStorage.setItem(`${key}:anon:n1`, JSON.stringify([doc("y", T2), doc("z")]));
    localStorage.setItem(`${LINKS}:anon:unassigned`, '{"r":{}}');
    localStorage.setItem(`${PENDING}:anon:unassigned`, '["u"]');
    localStorage.setItem(`${PENDING}:anon:n1`, '["n"]');
    await workspace.idbPutDocuments(workspace.scopedDocumentsDbName("anon:unassigned"), [doc("w")]);

    anonymous("n1");
    await vi.waitFor(async () => expect(await dbNames()).toEqual(["vantrel-orvane-docs:anon:n1"]));
    const adopted = JSON.parse(localStorage.getItem(`${key}:anon:n1`)!) as {
      id: string;
      updatedAt: string;
    }[];
    expect(adopted.map((d) => [d.id, d.updatedAt])).toEqual([
      ["y", T2],
      ["z", T1],
      ["x", T1],
    ]);
    expect(localStorage.getItem(`${LINKS}:anon:n1`)).toBe('{"r":{}}');
    expect(localStorage.getItem(`${PENDING}:anon:n1`)).toBe('["n"]');
    expect(Object.keys(localStorage).filter((k) => k.endsWith(":anon:unassigned"))).toEqual([]);
    expect(await listedIds()).toEqual(["w", "x", "y", "z"]);
  });
});

describe("the older template stash", () => {
  type Item = { id: string; name: string };
  const stashOf = (key: string) => {
    const { stash } = JSON.parse(localStorage.getItem(key)!) as {
      stash: { templates: Item[]; shortcuts: Item[] };
    };
    return {
      templates: stash.templates.map(({ id, name }) => ({ id, name })),
      shortcuts: stash.shortcuts.map(({ id }) => id),
    };
  };

  it("joins the current library once, when there is a scope to give it to", async () => {
    localStorage.setItem("orvane.storage-scope.migrated.v1", "2026-01-01T00:00:00.000Z");
    localStorage.setItem(
      "legacy:orvane.local-library.v1",
      JSON.stringify({
        version: 1,
        stash: {
          templates: [
            { id: "t1", name: "Ancien" },
            { id: "t2", name: "old" },
          ],
          shortcuts: [],
        },
      }),
    );
    localStorage.setItem(
      "orvane.local-library.v1:anon:n1",
      JSON.stringify({
        version: 1,
        stash: {
          templates: [{ id: "t2", name: "mine" }],
          shortcuts: [{ id: "s", name: "ras" }],
        },
      }),
    );
    anonymous(null);
    expect(await account.attachLegacyStash()).toBe(false);
    anonymous("n1");
    expect(await account.attachLegacyStash()).toBe(true);
    expect(stashOf("orvane.local-library.v1:anon:n1")).toEqual({
      templates: [
        { id: "t2", name: "mine" },
        { id: "t1", name: "Ancien" },
      ],
      shortcuts: ["s"],
    });
    localStorage.removeItem("orvane.local-library.v1:anon:n1");
    expect(await account.attachLegacyStash()).toBe(true);
    expect(localStorage.getItem("orvane.local-library.v1:anon:n1")).toBeNull();
  });
});

describe("LegacyDraftsRecovery", () => {
  async function shown() {
    localStorage.setItem("legacy:orvane.documents.v1", JSON.stringify([doc("l1"), doc("l2", T2)]));
    await workspace.idbPutDocuments("legacy:vantrel-orvane-docs", [doc("l2"), doc("l3")]);
    signedIn("A");
    render(<account.LegacyDraftsRecovery />);
    expect(
      await screen.findByText(/^3 brouillon\(s\) enregistré\(s\) sur ce poste avant/),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Récupérer mes brouillons locaux" }));
    fireEvent.click(
      screen.getByRole("button", { name: "Je confirme que ces brouillons sont à moi" }),
    );
  }

  it("hands the confirmed drafts to the account and takes them out of quarantine", async () => {
    await shown();
    expect(await screen.findByText("3 brouillon(s) rattaché(s) à ce compte.")).toBeInTheDocument();
    expect(await listedIds()).toEqual(["l1", "l2", "l3"]);
    expect((await workspace.localDocumentStore.get("l2"))?.updatedAt).toBe(T2);
    expect(localStorage.getItem("legacy:orvane.documents.v1")).toBeNull();
    expect(await dbIds("legacy")).toEqual([]);
  });

  it("says nothing was lost when the drafts could not be stored", async () => {
    vi.spyOn(workspace.localDocumentStore, "put").mockRejectedValue(new Error("plein"));
    await shown();
    expect(await screen.findByText("Récupération impossible")).toBeInTheDocument();
    expect(idsIn("legacy:orvane.documents.v1")).toEqual(["l1", "l2"]);
    expect(await dbIds("legacy")).toEqual(["l2", "l3"]);
  });

  it("shows nothing to an anonymous user", async () => {
    localStorage.setItem("legacy:orvane.documents.v1", JSON.stringify([doc("l1")]));
    anonymous("n1");
    const { container } = render(<account.LegacyDraftsRecovery />);
    await act(() => Promise.resolve());
    expect(container).toBeEmptyDOMElement();
  });
});
