import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { HistoryEntry } from "../records";
import { HistoryAudioPlayer } from "./audio-player";
import { HistoryEntryList } from "./entry-list";
import { RecordRetryPanel } from "./retry-panel";
import {
  copiedCount,
  hasNextPage,
  pageRangeText,
  previousOffset,
  removedMany,
  removeManyText,
} from "./texts";

const NOW = Date.parse("2026-12-16T12:00:00Z");
const HOUR = 3_600_000;

function entry(over: Partial<HistoryEntry> = {}): HistoryEntry {
  return {
    id: "r1",
    mode: "voice_dictation",
    rawTranscript: "",
    finalText: "",
    language: "fr",
    sourceDevice: "desktop",
    createdAt: new Date(NOW - HOUR).toISOString(),
    audioUrl: "http://localhost:9/audio/r1?sig=x",
    audioExpiresAt: null,
    status: "failed",
    recordingSessionId: "s1",
    durationSeconds: 12,
    documentId: null,
    ...over,
  };
}

const kept = {};
const expired = { audioExpiresAt: new Date(NOW - 1000).toISOString() };
const unreadable = { audioExpiresAt: "demain" };
const noAudio = { audioUrl: null };

describe("paging", () => {
  // offset, total → range text, previous offset, a next page
  it.each<[number, number, string | null, number, boolean]>([
    [0, 45, "1–20 sur 45", 0, true],
    [20, 45, "21–40 sur 45", 0, true],
    [40, 45, "41–45 sur 45", 20, false],
    [0, 20, "1–20 sur 20", 0, false],
    [0, 0, null, 0, false],
  ])("offset %i of %i shows %j", (offset, total, text, previous, next) => {
    expect(pageRangeText(offset, total)).toBe(text);
    expect(previousOffset(offset)).toBe(previous);
    expect(hasNextPage(offset, total)).toBe(next);
  });

  it.each<[number, string, string, string]>([
    [1, "1 dictée copiée", "1 dictée seront définitivement supprimée.", "1 dictée supprimée"],
    [3, "3 dictées copiées", "3 dictées seront définitivement supprimées.", "3 dictées supprimées"],
  ])("counts %i record(s) in the notices", (n, copied, ask, removed) => {
    expect([copiedCount(n), removeManyText(n), removedMany(n)]).toEqual([copied, ask, removed]);
  });
});

describe("HistoryAudioPlayer", () => {
  // The element that would fetch the audio exists only while the audio is kept.
  it.each([
    ["kept", kept, true],
    ["expired", expired, false],
    ["of unreadable expiry", unreadable, false],
  ])("with audio %s loads it: %s", (_, over, loads) => {
    const { container } = render(
      <HistoryAudioPlayer entry={entry(over)} variant="full" now={NOW} />,
    );
    const audio = container.querySelector("audio");
    expect(audio?.getAttribute("src") ?? null).toBe(loads ? entry().audioUrl : null);
    const button = screen.getByRole("button");
    expect((button as HTMLButtonElement).disabled).toBe(!loads);
    expect(button.getAttribute("aria-label")).toBe(
      loads ? "Écouter l’audio en cache" : "Audio supprimé",
    );
    expect(screen.getByText("0:00 / 0:12")).toBeTruthy();
  });

  it("keeps its clicks from the row around it", () => {
    const onOpen = vi.fn();
    render(
      <HistoryEntryList
        entries={[entry({ status: "success", finalText: "Bonjour" })]}
        selectionMode={false}
        selectedIds={new Set()}
        onToggleSelect={vi.fn()}
        onOpen={onOpen}
        onCopy={vi.fn()}
        onDelete={vi.fn()}
        retryingId={null}
        now={NOW}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Écouter l’audio en cache" }));
    expect(onOpen).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("Bonjour"));
    expect(onOpen).toHaveBeenCalledTimes(1);
  });
});

describe("HistoryEntryList rows", () => {
  // status, audio → player shown, retry offered, head's status text
  it.each<[HistoryEntry["status"], object, boolean, boolean, string | null]>([
    ["failed", kept, true, true, "Transcription échouée"],
    ["failed", expired, true, false, "Transcription échouée"],
    ["failed", noAudio, false, false, "Cache expiré"],
    ["success", kept, true, false, "Audio supprimé dans 23 h"],
    ["success", expired, false, false, null],
  ])("a %s record with %j", (status, over, player, retry, head) => {
    const onRetry = vi.fn();
    const onCopy = vi.fn();
    const text = status === "success" ? "Texte final" : "";
    render(
      <HistoryEntryList
        entries={[entry({ status, finalText: text, ...over })]}
        selectionMode={false}
        selectedIds={new Set()}
        onToggleSelect={vi.fn()}
        onOpen={vi.fn()}
        onCopy={onCopy}
        onDelete={vi.fn()}
        onRetry={onRetry}
        retryingId={null}
        now={NOW}
      />,
    );
    expect(!!screen.queryByTestId("history-audio-player")).toBe(player);
    expect(!!screen.queryByRole("button", { name: "Relancer la transcription" })).toBe(retry);
    if (head) expect(screen.getByText(head)).toBeTruthy();
    expect(screen.getByText(text || "(vide)")).toBeTruthy();
    const copy = screen.getByRole("button", { name: "Copier le texte final" });
    expect((copy as HTMLButtonElement).disabled).toBe(!text);
  });

  it("toggles the selection by a click on the row in selection mode", () => {
    const onToggleSelect = vi.fn();
    const onOpen = vi.fn();
    render(
      <HistoryEntryList
        entries={[entry({ id: "a", status: "success", finalText: "Un" })]}
        selectionMode
        selectedIds={new Set(["a"])}
        onToggleSelect={onToggleSelect}
        onOpen={onOpen}
        onCopy={vi.fn()}
        onDelete={vi.fn()}
        retryingId={null}
        now={NOW}
        resolveDocument={() => ({ id: "d1", title: "Bilan" })}
        onOpenDocument={vi.fn()}
      />,
    );
    expect(
      (screen.getByRole("checkbox", { name: "Sélectionner" }) as HTMLInputElement).checked,
    ).toBe(true);
    fireEvent.click(screen.getByText("Un"));
    expect(onToggleSelect).toHaveBeenCalledWith("a");
    expect(onOpen).not.toHaveBeenCalled();
    expect(screen.getByText("Ouvrir le document · Bilan")).toBeTruthy();
  });
});

describe("RecordRetryPanel", () => {
  // status, audio → section heading, button label (null: none) and whether it is enabled
  it.each<[HistoryEntry["status"], object, string | null, string | null, boolean]>([
    ["failed", kept, "Audio en cache", "Relancer la transcription", true],
    ["failed", expired, "Audio supprimé", "Relancer la transcription", false],
    ["success", expired, "Audio en cache", null, false],
    ["success", kept, "Audio en cache", "Relancer la transcription", true],
    ["success", { audioUrl: null, audioExpiresAt: null }, null, null, false],
  ])("a %s record with %j", (status, over, heading, button, enabled) => {
    const onRetry = vi.fn();
    const { container } = render(
      <RecordRetryPanel
        entry={entry({ status, ...over })}
        retrying={false}
        retryError={null}
        recovered={false}
        onRetry={onRetry}
        now={NOW}
        variant="desktop"
      />,
    );
    if (!heading) {
      expect(container.textContent).toBe("");
      return;
    }
    expect(screen.getByRole("heading").textContent).toBe(heading);
    expect(!!screen.queryByText(/L’audio a été supprimé au bout de 24 h/)).toBe(
      heading === "Audio supprimé",
    );
    const action = screen.queryByRole("button", { name: /Relancer|Réessayer|Transcription…/ });
    expect(action?.textContent ?? null).toBe(button);
    if (action) {
      fireEvent.click(action);
      expect(onRetry).toHaveBeenCalledTimes(enabled ? 1 : 0);
    }
  });

  it.each<[boolean, string | null, boolean, string]>([
    [true, null, false, "Transcription…"],
    [false, "Le serveur a refusé", false, "Réessayer"],
    [false, null, true, "Relancer la transcription"],
  ])(
    "while retrying %s with error %j (recovered %s) says %s",
    (retrying, error, recovered, label) => {
      render(
        <RecordRetryPanel
          entry={entry({ status: recovered ? "success" : "failed" })}
          retrying={retrying}
          retryError={error}
          recovered={recovered}
          onRetry={vi.fn()}
          now={NOW}
          variant="desktop"
        />,
      );
      expect(screen.getByRole("button", { name: label })).toBeTruthy();
      expect(!!screen.queryByText("La relance n’a pas abouti")).toBe(error !== null);
      expect(
        !!screen.queryByText("Transcription relancée — le texte est enregistré dans l’historique."),
      ).toBe(recovered);
    },
  );
});
