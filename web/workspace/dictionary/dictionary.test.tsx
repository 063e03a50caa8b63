import {
  act,
  fireEvent,
  render,
  renderHook,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { MemoryRouter, Outlet, Route, Routes } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError, AuthStore } from "../../account";
import { ToastStore } from "../../shared/ui";
import { historyErrorText } from "../history/error-text";
import { correctionApi, INVALID_DICTIONARY_ANSWER } from "./api";
import { DictionaryPage } from "./dictionary-page";
import { dictionaryErrorText, useCorrections } from "./hooks";

type Answer = { status?: number; body?: unknown } | (() => never);
let answers: Answer[];
let calls: string[];

const entry = (id: string, wrong: string, correct: string, extra: object = {}) => ({
  id,
  wrong_form: wrong,
  correct_form: correct,
  occurrences: 0,
  status: "confirmed",
  created_at: "2026-12-16T10:00:00Z",
  updated_at: "2026-12-16T10:00:00Z",
  ...extra,
});

beforeEach(() => {
  answers = [];
  calls = [];
  ToastStore.setState({ toasts: [] });
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    calls.push(
      `${init.method ?? "GET"} ${new URL(url).pathname} ${String(init.body ?? "")}`.trim(),
    );
    const next = answers.shift() ?? { body: {} };
    if (typeof next === "function") next();
    const { status = 200, body } = next as { status?: number; body?: unknown };
    const text = typeof body === "string" ? body : JSON.stringify(body);
    return new Response(status === 204 ? null : text, { status });
  });
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: "a1", authReady: true }, true);
});

const NETWORK = () => {
  throw new TypeError("Failed to fetch");
};

describe("historyErrorText", () => {
  it.each<[string, unknown, string]>([
    ["a failed refresh", new ApiError(401, "AUTH_REFRESH_UNAVAILABLE"), "S"],
    ["a 503", new ApiError(503, "x"), "S"],
    ["a 401", new ApiError(401, "x"), "Votre session n’est plus valable. Reconnectez-vous."],
    ["a 403", new ApiError(403, "x"), "Votre session n’est plus valable. Reconnectez-vous."],
    [
      "an anonymous session's 403",
      new ApiError(403, '{"code":"ACCOUNT_REQUIRED","message":"Compte requis"}'),
      "Compte requis",
    ],
    [
      "an invalid token text",
      new ApiError(400, '{"code":"INVALID_TOKEN"}'),
      "Votre session n’est plus valable. Reconnectez-vous.",
    ],
    [
      "an invalidtoken text",
      new ApiError(422, "InvalidToken"),
      "Votre session n’est plus valable. Reconnectez-vous.",
    ],
    ["a 502", new ApiError(502, "x"), "S"],
    ["a 404", new ApiError(404, "x"), "F"],
    [
      "a network failure",
      new TypeError("Failed to fetch"),
      "Connexion impossible. Vérifiez votre réseau puis réessayez.",
    ],
    ["an unreadable answer", new SyntaxError("JSON"), "F"],
    ["anything else", "boom", "F"],
  ])("gives %s its text", (_name, error, text) => {
    expect(historyErrorText(error, "F", "S")).toBe(text);
  });

  it("has the service's and the dictionary's unavailable texts", () => {
    expect(historyErrorText(new ApiError(503, ""), "F")).toBe(
      "Le service est momentanément indisponible. Réessayez dans un instant.",
    );
    expect(dictionaryErrorText(new ApiError(503, ""), "F")).toBe(
      "Le dictionnaire est momentanément indisponible. Réessayez dans un instant.",
    );
  });
});

describe("correction API answers", () => {
  it.each<[string, unknown, string[]]>([
    ["an empty answer", "", []],
    ["no list", {}, []],
    ["a list that is no list", { corrections: "x" }, []],
    [
      "entries without ids",
      {
        corrections: [entry("", "a", "b"), { wrong_form: "x" }, null, entry("c1", "abcd", "abce")],
      },
      ["c1"],
    ],
  ])("reads %s", async (_name, body, ids) => {
    answers.push({ body });
    expect((await correctionApi.list()).map((c) => c.id)).toEqual(ids);
  });

  it("sends confirmed true by default and the source only when given", async () => {
    answers.push(
      { body: entry("c1", "a", "b") },
      { body: entry("c2", "a", "b", { source: "auto" }) },
    );
    await correctionApi.create({ wrongForm: "a", correctForm: "b" });
    const learnt = await correctionApi.create({
      wrongForm: "a",
      correctForm: "b",
      confirmed: false,
      source: "auto",
    });
    expect(calls).toEqual([
      'POST /api/post-processing/corrections/voice_dictation {"wrong_form":"a","correct_form":"b","confirmed":true}',
      'POST /api/post-processing/corrections/voice_dictation {"wrong_form":"a","correct_form":"b","confirmed":false,"source":"auto"}',
    ]);
    expect(learnt.source).toBe("auto");
  });

  it.each([
    ["not JSON", "<html>", SyntaxError],
    ["without an id", { wrong_form: "a" }, Error],
  ])("refuses a created answer %s", async (_name, body, kind) => {
    answers.push({ body });
    const created = correctionApi.create({ wrongForm: "a", correctForm: "b" });
    await expect(created).rejects.toBeInstanceOf(kind);
    if (kind === Error) await expect(created).rejects.toThrow(INVALID_DICTIONARY_ANSWER);
  });
});

describe("useCorrections", () => {
  it.each([
    ["the same id", "c1", [], ["c1"]],
    ["another id", "c2", ["DELETE /api/post-processing/corrections/id/c1"], ["c2"]],
  ])("edits an entry answered with %s", async (_name, newId, deletes, ids) => {
    answers.push({ body: { corrections: [entry("c1", "abcd", "abce")] } });
    const { result } = renderHook(() => useCorrections());
    await waitFor(() => expect(result.current.loading).toBe(false));
    answers.push({ body: entry(newId, "abcd", "abcf") }, { status: 500, body: "" });
    await act(() => result.current.update("c1", { wrongForm: "abcd", correctForm: "abcf" }));
    expect(calls.filter((c) => c.startsWith("DELETE"))).toEqual(deletes);
    expect(result.current.corrections.map((c) => [c.id, c.correctForm])).toEqual(
      ids.map((id) => [id, "abcf"]),
    );
  });

  it("leaves the list as it was when an edit's creation fails", async () => {
    answers.push({ body: { corrections: [entry("c1", "abcd", "abce")] } });
    const { result } = renderHook(() => useCorrections());
    await waitFor(() => expect(result.current.loading).toBe(false));
    answers.push(NETWORK);
    await expect(
      act(() => result.current.update("c1", { wrongForm: "abcd", correctForm: "x" })),
    ).rejects.toBeInstanceOf(TypeError);
    expect(result.current.corrections.map((c) => c.correctForm)).toEqual(["abce"]);
    expect(calls.filter((c) => c.startsWith("DELETE"))).toEqual([]);
  });
});

describe("DictionaryPage", () => {
  const toasts = () => ToastStore.getState().toasts.map((t) => [t.title, t.description]);

  it("shows a learned entry's marks, searches, and sorts by wrong form", async () => {
    answers.push({
      body: {
        corrections: [
          entry("c2", "Kardégik", "Kardegic", { status: "learning", source: "auto" }),
          entry("c1", "épistique", "épileptique"),
        ],
      },
    });
    render(<DictionaryPage />);
    const rows = await screen.findAllByRole("listitem");
    expect(rows.map((r) => r.textContent?.split("→")[0]?.trim())).toEqual([
      "épistique",
      "Kardégik",
    ]);
    const learned = within(rows[1]!);
    expect(learned.getByRole("img", { name: "Ajouté automatiquement" })).toBeTruthy();
    expect(learned.getByText("En apprentissage")).toBeTruthy();
    expect(within(rows[0]!).queryByText("En apprentissage")).toBeNull();

    const search = screen.getByRole("searchbox", { name: "Rechercher une correction" });
    fireEvent.change(search, { target: { value: "  KARDEG " } });
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
    fireEvent.change(search, { target: { value: "zzz" } });
    expect(screen.getByText("Aucune correction ne correspond à « zzz ».")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Effacer la recherche" }));
    expect(screen.getAllByRole("listitem")).toHaveLength(2);
  });

  it("keeps an add form's text when the service refuses it, and empties it after a success", async () => {
    answers.push({ body: { corrections: [] } });
    render(<DictionaryPage />);
    await screen.findByText("Aucune correction pour l'instant");
    const wrong = screen.getByRole("textbox", { name: "Orthographe à éviter" });
    const correct = screen.getByRole("textbox", { name: "Orthographe préférée" });
    const add = screen.getByRole("button", { name: "Ajouter" });
    fireEvent.change(wrong, { target: { value: "   " } });
    fireEvent.click(add);
    expect(wrong.getAttribute("aria-invalid")).toBe("true");
    expect((add as HTMLButtonElement).disabled).toBe(true);
    expect(calls).toHaveLength(1);

    fireEvent.change(wrong, { target: { value: " épistique " } });
    fireEvent.change(correct, { target: { value: "épileptique" } });
    answers.push({ status: 503, body: { code: "X", detail: "x" } });
    fireEvent.click(add);
    await waitFor(() =>
      expect(toasts()).toEqual([
        ["Erreur", "Le dictionnaire est momentanément indisponible. Réessayez dans un instant."],
      ]),
    );
    expect((wrong as HTMLInputElement).value).toBe(" épistique ");

    answers.push({ body: entry("c1", "épistique", "épileptique") });
    fireEvent.click(add);
    await screen.findByRole("listitem");
    expect(calls.at(-1)).toContain('{"wrong_form":"épistique","correct_form":"épileptique"');
    expect((wrong as HTMLInputElement).value).toBe("");
    expect(toasts().at(-1)).toEqual(["Ajoutée", "Correction ajoutée au dictionnaire"]);
  });

  it("asks an anonymous session for an account, not for a retry or a new sign-in", async () => {
    answers.push({ status: 403, body: { code: "ACCOUNT_REQUIRED", message: "Compte requis" } });
    const openAuth = vi.fn();
    render(
      <MemoryRouter>
        <Routes>
          <Route element={<Outlet context={{ openAuth }} />}>
            <Route index element={<DictionaryPage />} />
          </Route>
        </Routes>
      </MemoryRouter>,
    );
    expect(await screen.findByText("Compte requis")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Réessayer" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Connexion" }));
    expect(openAuth).toHaveBeenCalledOnce();
  });

  it("shows a failed load with its retry, and the vocabulary tab", async () => {
    answers.push(NETWORK);
    render(<DictionaryPage />);
    expect(
      await screen.findByText("Connexion impossible. Vérifiez votre réseau puis réessayez."),
    ).toBeTruthy();
    answers.push({ body: { corrections: [] } });
    fireEvent.click(screen.getByRole("button", { name: "Réessayer" }));
    await screen.findByText("Aucune correction pour l'instant");

    answers.push({ body: { terms: [{ id: "t1", term: "HbA1c" }, { term: "sans id" }] } });
    fireEvent.click(screen.getByRole("tab", { name: "Vocabulaire" }));
    expect(await screen.findByText("HbA1c")).toBeTruthy();
    expect(screen.queryByText("sans id")).toBeNull();
  });
});
