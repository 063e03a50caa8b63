import { act, configure, renderHook, waitFor } from "@testing-library/react";
import { useEffect, type ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../account";
import {
  OccupancyPromptStore,
  setRecordingCoordinator,
  type RecordingCoordinator,
} from "../dictation";
import { historyEntry } from "../dictation/testing";
import { ToastStore } from "../shared/ui";
import { EmptyObservationError } from "./observation-client";
import { processFailureText, useProcessRecordAsObservation } from "./process-record";
import { observeFromKeptAudio } from "./services";
import { AmbientSessionStore } from "./session-store";

// Each step waits for the service stub and a render; a loaded machine needs more than a second.
configure({ asyncUtilTimeout: 5_000 });

vi.mock("./services", async (original) => ({
  ...(await original<typeof import("./services")>()),
  createAmbientServices: () => ({}),
  observeFromKeptAudio: vi.fn(async () => ({
    rawTranscript: "Toux depuis hier.",
    observationText: "Motif : toux.",
    recordId: "rec-1",
    source: "transcript-fallback",
  })),
}));

const occupant = {
  workstationId: "w-2",
  workstationName: "Cabinet 2",
  activityId: "x",
  mode: "consultation",
};

let startInApp: ReturnType<typeof vi.fn>;
const where = { path: "" };

function Where() {
  const { pathname } = useLocation();
  useEffect(() => {
    where.path = pathname;
  }, [pathname]);
  return null;
}

const wrapper = ({ children }: { children: ReactNode }) => (
  <MemoryRouter initialEntries={["/history/rec-1"]}>
    <Routes>
      <Route path="*" element={<Where />} />
    </Routes>
    {children}
  </MemoryRouter>
);

beforeEach(() => {
  vi.stubGlobal("fetch", async () => new Response("{}"));
  startInApp = vi.fn();
  setRecordingCoordinator({
    startInApp,
    stop: vi.fn(async () => undefined),
    getLiveInAppClassic: () => null,
    getLiveInAppAmbient: () => null,
  } as unknown as RecordingCoordinator);
  OccupancyPromptStore.getState().cancel();
  vi.mocked(observeFromKeptAudio).mockClear();
});

afterEach(() => setRecordingCoordinator(null));

describe("useProcessRecordAsObservation", () => {
  it("asks for the take-over of a consultation held elsewhere, then runs once", async () => {
    startInApp
      .mockResolvedValueOnce({ status: "occupancy-conflict", occupant })
      .mockResolvedValueOnce({ status: "started", documentId: "d-9", activityId: "a-9" });
    const { result } = renderHook(() => useProcessRecordAsObservation(), { wrapper });
    const entry = historyEntry({ rawTranscript: "Toux depuis hier." });
    await act(() => result.current.process(entry));
    expect(OccupancyPromptStore.getState().occupant).toEqual(occupant);
    expect(observeFromKeptAudio).not.toHaveBeenCalled();

    act(() => OccupancyPromptStore.getState().confirm());
    await waitFor(() => expect(observeFromKeptAudio).toHaveBeenCalledTimes(1));
    expect(startInApp.mock.calls.map(([, options]) => options.stealOccupancy)).toEqual([
      false,
      true,
    ]);
    await waitFor(() => expect(where.path).toBe("/documents/d-9"));
    await waitFor(() => expect(AmbientSessionStore.getState().status).toBe("success"));
    expect(AmbientSessionStore.getState().observationText).toBe("Motif : toux.");
    expect(ToastStore.getState().toasts.map((t) => t.title)).toContain(
      "Audio supprimé : texte existant utilisé",
    );
    await waitFor(() => expect(result.current.processing).toBe(false));
  });

  it("tells another refusal without opening a document", async () => {
    startInApp.mockResolvedValueOnce({ status: "in-app-controls-disabled" });
    const { result } = renderHook(() => useProcessRecordAsObservation(), { wrapper });
    await act(() => result.current.process(historyEntry()));
    expect(result.current.error).toBeTruthy();
    expect(where.path).toBe("/history/rec-1");
    expect(observeFromKeptAudio).not.toHaveBeenCalled();
  });
});

describe("processFailureText", () => {
  it.each<[string, unknown, string]>([
    ["an empty observation", new EmptyObservationError(), new EmptyObservationError().message],
    [
      "a service out of order",
      new ApiError(503, "down"),
      "Le service est momentanément indisponible. Réessayez dans un instant.",
    ],
    [
      "a lost network",
      new TypeError("fetch"),
      "Connexion impossible. Vérifiez votre réseau puis réessayez.",
    ],
  ])("for %s ends by saying the document stayed empty", (_, error, start) => {
    expect(processFailureText(error)).toBe(`${start} Le nouveau document est resté vide.`);
  });
});
