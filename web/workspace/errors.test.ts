import { describe, expect, it } from "vitest";
import { ApiError } from "../account";
import { DocumentStore } from "./document-store";
import { documentErrorMessage, isDocumentSessionError } from "./errors";
import { newLocalDocument } from "./records";
import { DOCUMENT_SERVER_UNREACHABLE, DOCUMENT_SESSION_EXPIRED } from "./texts";

describe("documentErrorMessage", () => {
  it.each<[string, unknown, string]>([
    [
      "a failed refresh, even as a 503",
      new ApiError(503, "AUTH_REFRESH_UNAVAILABLE"),
      DOCUMENT_SERVER_UNREACHABLE,
    ],
    ["401", new ApiError(401, "x"), DOCUMENT_SESSION_EXPIRED],
    [
      "403",
      new ApiError(403, '{"code":"ACCOUNT_REQUIRED","message":"Compte requis"}'),
      DOCUMENT_SESSION_EXPIRED,
    ],
    ["a failed fetch", new TypeError("Failed to fetch"), DOCUMENT_SERVER_UNREACHABLE],
    ["a 502", new ApiError(502, "Bad Gateway"), DOCUMENT_SERVER_UNREACHABLE],
    ["a network text", new Error("NetworkError"), DOCUMENT_SERVER_UNREACHABLE],
    ["a French network text", "Erreur réseau", DOCUMENT_SERVER_UNREACHABLE],
    ["an invalid token", new ApiError(400, '{"code":"INVALID_TOKEN"}'), DOCUMENT_SESSION_EXPIRED],
    ["a session text", new Error("Session expirée"), DOCUMENT_SESSION_EXPIRED],
    ["a service message", new ApiError(422, '{"message":"Titre trop long"}'), "Titre trop long"],
    ["a body without a message", new ApiError(409, "{}"), "Erreur 409"],
    ["a document gone", new ApiError(404, "Document introuvable"), "Document introuvable"],
    ["a plain error", new Error("Disque plein"), "Disque plein"],
    ["an empty error", new Error(""), DOCUMENT_SERVER_UNREACHABLE],
    ["nothing", undefined, DOCUMENT_SERVER_UNREACHABLE],
  ])("%s", (_name, error, text) => {
    expect(documentErrorMessage(error)).toBe(text);
  });

  it.each([
    ["Votre session a expiré.", true],
    ["Reconnectez-vous", true],
    ["Session expirée", true],
    ["invalid_token", true],
    ["Session expirée depuis hier", false],
    ["Document introuvable", false],
  ])("isDocumentSessionError(%j) → %s", (text, expected) => {
    expect(isDocumentSessionError(text)).toBe(expected);
  });
});

describe("DocumentStore", () => {
  it("upserts in place or at the front, removes, and finds by id", () => {
    const doc = (id: string, title = id) => ({ ...newLocalDocument({ title }), id });
    const store = DocumentStore.getState();
    store.replaceList([doc("a"), doc("b")]);
    store.upsertDocument(doc("c"));
    store.upsertDocument(doc("b", "B2"));
    store.removeDocument("a");
    store.setOpenDocumentId("b");
    const state = DocumentStore.getState();
    expect(state.documents.map((d) => [d.id, d.title])).toEqual([
      ["c", "c"],
      ["b", "B2"],
    ]);
    expect(state.documentById("b")?.title).toBe("B2");
    expect(state.documentById("a")).toBeUndefined();
    expect(state.openDocumentId).toBe("b");
  });
});
