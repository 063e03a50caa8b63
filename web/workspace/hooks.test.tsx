import { act, renderHook, waitFor } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import type { ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../account";
import { ToastStore } from "../shared/ui";
import { DocumentStore } from "./document-store";
import { createEmptyDocument, useCreateDocument, useDocuments } from "./hooks";
import { localDocumentStore } from "./local-store";
import { newLocalDocument } from "./records";
import { documentRepository, resetDocumentsUnavailable } from "./repository";

const anonymous = (anonId: string) =>
  AuthStore.setState({ authReady: true, isAuthenticated: false, user: null, anonId });

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
  localDocumentStore.resetMemory();
  resetDocumentsUnavailable();
  DocumentStore.setState({ documents: [], openDocumentId: null });
  ToastStore.setState({ toasts: [] });
  anonymous("a1");
});
afterEach(() => {
  vi.restoreAllMocks();
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: null }, true);
});

describe("useDocuments", () => {
  it("loads the scope's list, shows live insertions that match, and empties on a scope change", async () => {
    await localDocumentStore.put({ ...newLocalDocument({ title: "Lettre radius" }), id: "a" });
    await localDocumentStore.put({ ...newLocalDocument({ title: "Autre" }), id: "b" });
    const { result } = renderHook(() => useDocuments({ search: "radius" }));
    expect(result.current.loading).toBe(true);
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.documents.map((doc) => doc.id)).toEqual(["a"]);

    act(() => {
      DocumentStore.getState().upsertDocument({
        ...newLocalDocument({ title: "radius 2" }),
        id: "c",
      });
    });
    expect(result.current.documents.map((doc) => doc.id)).toEqual(["c", "a"]);

    act(() => anonymous("a2"));
    expect(result.current.documents).toEqual([]);
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.documents).toEqual([]);
  });

  it("waits while there is no scope, and reports a failed load", async () => {
    AuthStore.setState({ authReady: false });
    const list = vi.spyOn(documentRepository, "list").mockRejectedValue(new Error(""));
    const { result } = renderHook(() => useDocuments());
    expect(result.current.loading).toBe(true);
    expect(list).not.toHaveBeenCalled();
    act(() => anonymous("a1"));
    await waitFor(() => expect(result.current.error).toBe("Impossible de charger les documents."));
    expect(result.current.loading).toBe(false);
  });
});

describe("useCreateDocument", () => {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <MemoryRouter initialEntries={["/"]}>{children}</MemoryRouter>
  );
  const useCreateAndWhere = () => ({ create: useCreateDocument(), location: useLocation() });

  it("one creation at a time, then the new document's page with the route state", async () => {
    const { result } = renderHook(useCreateAndWhere, { wrapper });
    let first: Promise<unknown> = Promise.resolve();
    let second: unknown;
    await act(async () => {
      first = result.current.create({ autoStart: true });
      second = await result.current.create();
      await first;
    });
    const created = (await first) as { id: string; title: string };
    expect(second).toBeNull();
    expect(created.title).toBe("Sans titre");
    expect(result.current.location.pathname).toBe(`/documents/${created.id}`);
    expect(result.current.location.state).toEqual({ autoStart: true, railTab: undefined });
  });

  it("an answer without an id is a failure, not a document", async () => {
    vi.spyOn(documentRepository, "create").mockResolvedValue({ ...newLocalDocument({}), id: "" });
    await expect(createEmptyDocument()).rejects.toThrow(
      "Création du document : identifiant manquant.",
    );
  });

  it("a failure shows the toast and returns null", async () => {
    vi.spyOn(documentRepository, "create").mockRejectedValue(new TypeError("Failed to fetch"));
    const { result } = renderHook(useCreateAndWhere, { wrapper });
    let outcome: unknown;
    await act(async () => {
      outcome = await result.current.create();
    });
    expect(outcome).toBeNull();
    expect(ToastStore.getState().toasts).toMatchObject([
      {
        title: "Création impossible",
        description:
          "Impossible de joindre le serveur Vantrel. Vérifiez votre connexion, puis réessayez. Aucun document n’a été enregistré.",
        variant: "destructive",
      },
    ]);
    expect(result.current.location.pathname).toBe("/");
  });
});
