import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { AuthStore } from "../../account";
import { freshAccount, signedIn, testService } from "../../account/testing";
import { correctionApi, vocabularyApi } from "./api";
import { useCorrections, useVocabulary } from "./hooks";

beforeEach(async () => {
  await freshAccount();
  AuthStore.setState({ authReady: true });
});

describe("dictionary against the service", () => {
  it("keeps a learning entry's source, and edits by creating then deleting", async () => {
    await signedIn();
    const learning = await correctionApi.create({
      wrongForm: "Kardégik",
      correctForm: "Kardegic",
      confirmed: false,
      source: "auto",
    });
    expect(learning).toMatchObject({ status: "learning", source: "auto", occurrences: 0 });
    const { result } = renderHook(() => useCorrections());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.corrections).toEqual([learning]);

    // Same wrong form: the service answers the same id, which is kept.
    await act(() =>
      result.current.update(learning.id, { wrongForm: "Kardégik", correctForm: "Kardégic" }),
    );
    expect(result.current.corrections.map((c) => [c.id, c.correctForm, c.status])).toEqual([
      [learning.id, "Kardégic", "confirmed"],
    ]);
    // Another wrong form: a new entry, and the old one gone from the service too.
    const moved = await act(() =>
      result.current.update(learning.id, { wrongForm: "Kardegik", correctForm: "Kardégic" }),
    );
    expect(moved.id).not.toBe(learning.id);
    expect((await correctionApi.list()).map((c) => c.id)).toEqual([moved.id]);
    await act(() => result.current.remove(moved.id));
    expect(result.current.corrections).toEqual([]);
    expect(await correctionApi.list()).toEqual([]);
  });

  it("adds, lists and deletes terms", async () => {
    await signedIn();
    const { result } = renderHook(() => useVocabulary());
    await waitFor(() => expect(result.current.loading).toBe(false));
    const term = await act(() => result.current.create({ term: "HbA1c" }));
    expect(await vocabularyApi.list()).toEqual([term]);
    await act(() => result.current.remove(term.id));
    expect(result.current.terms).toEqual([]);
  });

  it.each([
    [503, "Le dictionnaire est momentanément indisponible. Réessayez dans un instant."],
    [500, "Le dictionnaire est momentanément indisponible. Réessayez dans un instant."],
    [404, "Échec du chargement des corrections"],
  ])("shows a load answered %i as its text", async (status, text) => {
    await signedIn();
    await testService.fail("corrections.list", status, { code: "X", detail: "x" });
    const { result } = renderHook(() => useCorrections());
    await waitFor(() => expect(result.current.error).toBe(text));
    act(() => result.current.reload());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.error).toBeNull();
  });
});
