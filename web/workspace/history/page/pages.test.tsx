import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../../../account";
import { secondsFromNow, tokenWith } from "../../../account/testing";
import { ActivityAudio } from "../../../dictation";
import { clearRecordCache } from "../record-cache";
import { HistoryOverviewPage } from "./overview-page";
import { HistoryRecordPage } from "./record-page";

const HOUR = 3_600_000;

/** A wire record; `failed` ones have no text. */
function wire(id: string, failed: boolean, over: Record<string, unknown> = {}) {
  return {
    id,
    mode: "voice_dictation",
    final_text: failed ? "" : `Texte ${id}`,
    raw_transcript: "",
    status: failed ? "failed" : "success",
    created_at: new Date(Date.now() - HOUR).toISOString(),
    audio_url: `/audio/${id}`,
    source_device: "desktop",
    ...over,
  };
}

let calls: string[];
let answer: (url: URL) => Response;

beforeEach(() => {
  clearRecordCache();
  calls = [];
  answer = () => new Response(JSON.stringify({ records: [], total: 0 }));
  vi.stubGlobal("fetch", async (target: string, init: RequestInit = {}) => {
    const url = new URL(target);
    calls.push(`${init.method ?? "GET"} ${url.pathname}${url.search}`);
    return answer(url);
  });
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: "a1", authReady: true }, true);
});

const signIn = () =>
  act(() =>
    AuthStore.getState().initializeFromTokens(
      tokenWith({ uid: "u-1", sub: "u@b.c", exp: secondsFromNow(3600) }),
      "r1",
    ),
  );

const at = (path: string, element: React.ReactNode) =>
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/history" element={element} />
        <Route path="/history/:id" element={element} />
      </Routes>
    </MemoryRouter>,
  );

/** 45 records, newest first; every fourth one failed. */
function fortyFive(url: URL): Response {
  if (!url.pathname.endsWith("/history")) return new Response("{}");
  const offset = Number(url.searchParams.get("offset") ?? 0);
  const limit = Number(url.searchParams.get("limit") ?? 50);
  const all = Array.from({ length: 45 }, (_, i) => wire(`r${i}`, i % 4 === 0));
  return new Response(JSON.stringify({ records: all.slice(offset, offset + limit), total: 45 }));
}

const historyCalls = () =>
  calls.filter((c) => c.startsWith("GET /api/v1/voice-recognition/history"));

describe("HistoryOverviewPage activities", () => {
  it("pages by 20, counts and filters the failed records of the page at hand", async () => {
    signIn();
    answer = fortyFive;
    at("/history", <HistoryOverviewPage />);
    fireEvent.click(screen.getByRole("tab", { name: "Activités" }));
    await screen.findByText("1–20 sur 45");
    // r0, r4, r8, r12, r16 of the first page failed.
    expect(screen.getByTestId("failed-count").textContent).toBe("5");
    fireEvent.click(screen.getByRole("button", { name: /Échec/ }));
    expect(screen.getAllByRole("listitem").map((li) => li.getAttribute("data-status"))).toEqual(
      Array(5).fill("failed"),
    );
    fireEvent.click(screen.getByRole("button", { name: "Page suivante" }));
    await screen.findByText("21–40 sur 45");
    fireEvent.click(screen.getByRole("button", { name: "Page suivante" }));
    await screen.findByText("41–45 sur 45");
    expect(screen.getByTestId("failed-count").textContent).toBe("2");
    expect(
      (screen.getByRole("button", { name: "Page suivante" }) as HTMLButtonElement).disabled,
    ).toBe(true);
    expect(historyCalls().at(-1)).toBe("GET /api/v1/voice-recognition/history?limit=20&offset=40");
  });

  it("searches after the typing pauses, from the first page again", async () => {
    signIn();
    answer = fortyFive;
    at("/history", <HistoryOverviewPage />);
    fireEvent.click(screen.getByRole("tab", { name: "Activités" }));
    fireEvent.click(await screen.findByRole("button", { name: "Page suivante" }));
    await screen.findByText("21–40 sur 45");
    const field = screen.getByRole("searchbox", { name: "Rechercher dans les activités…" });
    fireEvent.change(field, { target: { value: "t" } });
    fireEvent.change(field, { target: { value: "toux " } });
    await waitFor(() =>
      expect(historyCalls().at(-1)).toBe(
        "GET /api/v1/voice-recognition/history?search=toux&limit=20&offset=0",
      ),
    );
    expect(historyCalls().filter((c) => c.includes("search=t&"))).toEqual([]);
  });

  it("says why the list is empty and pages nothing without records", async () => {
    signIn();
    at("/history", <HistoryOverviewPage />);
    fireEvent.click(screen.getByRole("tab", { name: "Activités" }));
    await screen.findByText("Aucune activité");
    expect(
      screen.getByText(
        "Les dictées, instructions et consultations apparaîtront ici — y compris hors application.",
      ),
    ).toBeTruthy();
    expect(screen.queryByText(/ sur /)).toBeNull();
    fireEvent.change(screen.getByRole("combobox", { name: "Filtrer par mode" }), {
      target: { value: "assistant" },
    });
    await screen.findByText("Aucune activité ne correspond aux filtres.");
  });

  it("invites a signed-out user to sign in instead of listing", () => {
    at("/history", <HistoryOverviewPage />);
    fireEvent.click(screen.getByRole("tab", { name: "Activités" }));
    expect(screen.getByText("Retrouvez vos dictées")).toBeTruthy();
    expect(historyCalls()).toEqual([]);
  });
});

describe("HistoryRecordPage", () => {
  it("refuses the retry of a failed record whose audio is gone, before any request", async () => {
    signIn();
    const gone = wire("r1", true, { audio_expires_at: new Date(Date.now() - 1000).toISOString() });
    answer = () => new Response(JSON.stringify(gone));
    at("/history/r1", <HistoryRecordPage />);
    const panel = await screen.findByRole("region", { name: "Audio supprimé" });
    const button = within(panel).getByRole("button", { name: "Relancer la transcription" });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(button);
    expect(panel.querySelector("audio")).toBeNull();
    expect(screen.getByText("Aucun texte. Audio supprimé : impossible de relancer.")).toBeTruthy();
    expect(calls).toEqual(["GET /api/v1/voice-recognition/history/r1"]);
  });

  it("shows an assistant edit's instruction and changes", async () => {
    signIn();
    const edited = wire("r2", false, {
      mode: "assistant",
      final_text:
        "--- modification assistant ---\nInstruction : mets au propre\n\nModifications :\n• « a » → « b »",
      raw_transcript: "mets au propre",
    });
    answer = () => new Response(JSON.stringify(edited));
    at("/history/r2", <HistoryRecordPage />);
    await screen.findByText("Modification Assistant IA");
    expect(screen.getByText("mets au propre")).toBeTruthy();
    expect(screen.getByText(/« a » → « b »/)).toBeTruthy();
    // The raw text is the instruction itself: not shown twice.
    expect(screen.queryByText("Transcription brute")).toBeNull();
  });

  it("tells a missing record and leads back", async () => {
    signIn();
    answer = () => new Response(JSON.stringify({ detail: "x" }), { status: 404 });
    at("/history/zz", <HistoryRecordPage />);
    expect(await screen.findByRole("button", { name: "Retour à l’historique" })).toBeTruthy();
  });
});

describe("ActivityAudio", () => {
  // answer of the record's read → what stands in for the player
  it.each<[string, () => Response, string]>([
    [
      "a kept record",
      () => new Response(JSON.stringify(wire("r1", false))),
      "Écouter l’audio en cache",
    ],
    ["a 404", () => new Response("{}", { status: 404 }), "Audio supprimé"],
    ["a 403", () => new Response("{}", { status: 403 }), "Audio supprimé"],
    ["a 500", () => new Response("{}", { status: 500 }), "Audio indisponible"],
  ])("after %s shows %s", async (_, reply, text) => {
    signIn();
    answer = reply;
    render(<ActivityAudio historyRecordId="r1" />);
    expect(screen.getByRole("status", { name: "Chargement de l’audio" })).toBeTruthy();
    await waitFor(() =>
      expect(screen.queryByRole("button", { name: text }) ?? screen.queryByText(text)).toBeTruthy(),
    );
  });
});
