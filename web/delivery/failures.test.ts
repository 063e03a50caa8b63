import { describe, expect, it } from "vitest";
import { ApiError } from "../account";
import {
  assistFailureDetails,
  assistFailureOverlayText,
  classifyAssistFailure,
  dictationErrorMessage,
  type AssistFailureKind,
} from "./failures";

const named = (name: string, message = "x") => Object.assign(new Error(message), { name });

describe("classifyAssistFailure", () => {
  it.each<[string, unknown, AssistFailureKind]>([
    ["a time limit", named("TimeoutError"), "timeout"],
    ["an abort", new DOMException("aborted", "AbortError"), "timeout"],
    ["the output guard's error", named("AssistantOutputRejectedError"), "refused"],
    [
      "422 with the guard's marker",
      new ApiError(422, '{"code":"ORVANE_OUTPUT_REJECTED"}'),
      "refused",
    ],
    ["422 without it", new ApiError(422, '{"message":"invalide"}'), "unknown"],
    [
      "503 with the refresh marker",
      new ApiError(503, "AUTH_REFRESH_UNAVAILABLE"),
      "auth-unavailable",
    ],
    ["400 with the AI marker", new ApiError(400, '{"code":"LLM_UNAVAILABLE"}'), "llm-unavailable"],
    ["401", new ApiError(401, "Session expirée"), "auth"],
    ["403", new ApiError(403, ""), "auth"],
    ["402", new ApiError(402, ""), "llm-unavailable"],
    ["502", new ApiError(502, "Bad Gateway"), "llm-unavailable"],
    ["504", new ApiError(504, ""), "llm-unavailable"],
    ["500", new ApiError(500, "boom"), "server"],
    ["501", new ApiError(501, ""), "server"],
    ["404", new ApiError(404, "network"), "unknown"],
    ["refused trust in a native text", "inject failed: ACCESSIBILITY_DENIED", "permission"],
    ["unwritable target", new Error("TRACKING_UNSUPPORTED"), "target-unwritable"],
    ["a native clipboard error", "CLIPBOARD_SET_FAILED: no owner", "clipboard"],
    ["outside the desktop", new Error("UNSUPPORTED_PLATFORM"), "unsupported-platform"],
    ["a failed browser fetch", new TypeError("Failed to fetch"), "network"],
    ["a network text", "NetworkError when attempting", "network"],
    ["a Safari-like text", new Error("Load failed"), "network"],
    ["anything else", { odd: true }, "unknown"],
    ["nothing", undefined, "unknown"],
  ])("%s", (_name, failure, kind) => {
    expect(classifyAssistFailure(failure)).toBe(kind);
  });
});

describe("texts of each kind", () => {
  const kinds: AssistFailureKind[] = [
    "network",
    "timeout",
    "auth",
    "auth-unavailable",
    "server",
    "llm-unavailable",
    "target-unwritable",
    "permission",
    "clipboard",
    "unsupported-platform",
    "refused",
    "unknown",
  ];
  it.each(kinds)("%s: a warning line, a title and a description", (kind) => {
    expect(assistFailureOverlayText(kind)).toMatch(/^⚠ /);
    const { title, description } = assistFailureDetails(kind);
    expect(title).not.toBe("");
    expect(description).not.toBe("");
  });

  it("no text sends the user to a settings page this desktop does not have", () => {
    const all = kinds.flatMap((kind) => [
      assistFailureOverlayText(kind),
      ...Object.values(assistFailureDetails(kind)),
    ]);
    expect(all.filter((text) => /Réglages/.test(text))).toEqual([]);
    expect(assistFailureOverlayText("server")).toBe("⚠ Erreur du serveur — texte inchangé");
  });
});

describe("dictationErrorMessage", () => {
  it.each<[string, unknown, string]>([
    [
      "AI unavailable",
      new ApiError(503, ""),
      "Mise en forme IA indisponible. Votre enregistrement est conservé : relancez la transcription.",
    ],
    [
      "a server error",
      new ApiError(500, "boom"),
      "Le serveur n’a pas pu traiter la demande : le texte est resté inchangé dans l’application. Réessayez dans un instant.",
    ],
    ["an unknown service error", new ApiError(418, "teapot"), "repli"],
    ["a plain error", new Error("Micro indisponible"), "Micro indisponible"],
    ["a string", "oops", "repli"],
  ])("%s", (_name, error, text) => {
    expect(dictationErrorMessage(error, "repli")).toBe(text);
  });
});
