import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../account";
import { ToastStore } from "../shared/ui";
import type { HistoryEntry } from "../workspace";
import { DictationStore } from "./dictation-store";
import {
  AudioExpiredError,
  CACHED_AUDIO_TIMEOUT_TEXT,
  retryAmbientKeptAudio,
  retryKeptAudio,
  retryViaNewLink,
  type RetryServices,
} from "./retranscription";
import { useRetryTranscription } from "./retry-transcription";
import { historyEntry } from "./testing/history-entry";
import { FakeAccount, FakeVoiceServer, linkOptions } from "./testing/fake-voice-server";
import { LINK_TEXTS } from "./texts";

const NOW = Date.parse("2026-03-02T10:00:00Z");

const record = (fields: Partial<HistoryEntry> = {}) =>
  historyEntry({
    audioUrl: "http://service.test/audio/rec-1",
    audioExpiresAt: "2026-03-03T09:00:00Z",
    ...fields,
  });

/** Services whose record reads as `reads` gives, one after the other (the last one repeats). */
function servicesReading(reads: HistoryEntry[], extra: Partial<RetryServices> = {}) {
  const readAt: number[] = [];
  const services = {
    retry: vi.fn(async () => ({})),
    getEntry: vi.fn(async () => {
      readAt.push(Date.now() - NOW);
      return reads[Math.min(readAt.length - 1, reads.length - 1)]!;
    }),
    retryViaWs: vi.fn(async () => "texte"),
    ...extra,
  };
  return { services, readAt };
}

const settle = async <T>(promise: Promise<T>) => {
  const outcome = promise.then(
    (value) => ({ value }),
    (error: Error) => ({ error }),
  );
  // Past the ten re-reads and the link's wait for a transcript that never comes.
  await vi.advanceTimersByTimeAsync(100_000);
  return outcome;
};

const toasts = () =>
  ToastStore.getState().toasts.map((t) => `${t.variant === "destructive" ? "!" : ""}${t.title}`);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  ToastStore.setState({ toasts: [] });
  DictationStore.setState({ historyVersion: 0 });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("retryKeptAudio", () => {
  it("re-reads at once, then after each wait, until the record changed", async () => {
    const failed = record();
    const cases = [
      {
        reads: [failed],
        at: [0, 800, 2_400, 4_800, 8_000, 12_000, 17_000, 22_000, 27_000, 32_000, 37_000],
      },
      {
        reads: [failed, failed, record({ status: "success", finalText: "Bonjour." })],
        at: [0, 800, 2_400],
      },
      { reads: [record({ rawTranscript: "brut" })], at: [0] },
    ];
    for (const { reads, at } of cases) {
      vi.setSystemTime(NOW);
      const { services, readAt } = servicesReading(reads);
      const { value } = (await settle(retryKeptAudio(failed, services))) as { value: HistoryEntry };
      expect(readAt).toEqual(at);
      expect(value).toBe(reads.at(-1));
      expect(services.retry).toHaveBeenCalledWith("rec-1", "voice_dictation");
    }
  });

  it("refuses expired audio before any request and reads a 410 as expired", async () => {
    const expired = [
      record({ audioExpiresAt: "2026-03-02T09:59:00Z" }),
      record({ audioUrl: null }),
      record({ audioExpiresAt: "pas une date" }),
    ];
    for (const gone of expired) {
      const { services } = servicesReading([gone]);
      const { error } = (await settle(retryKeptAudio(gone, services))) as { error: Error };
      expect(error).toBeInstanceOf(AudioExpiredError);
      expect(error.message).toBe("Audio supprimé");
      expect(services.retry).not.toHaveBeenCalled();
      expect(services.getEntry).not.toHaveBeenCalled();
    }
    const answered = [new ApiError(410, "{}"), new ApiError(400, '{"code":"AUDIO_EXPIRED"}')];
    for (const refusal of answered) {
      const { services } = servicesReading([record()], {
        retry: vi.fn(async () => Promise.reject(refusal)),
      });
      const { error } = (await settle(retryKeptAudio(record(), services))) as { error: Error };
      expect(error).toBeInstanceOf(AudioExpiredError);
      expect(services.retryViaWs).not.toHaveBeenCalled();
    }
  });

  it("without the retry endpoint asks a new socket for the kept session and closes it", async () => {
    const account = new FakeAccount();
    for (const status of [404, 501]) {
      for (const transcript of ["Texte relancé.", null]) {
        vi.setSystemTime(NOW);
        const server = new FakeVoiceServer();
        server.transcript = transcript;
        const done = record({ status: "success", finalText: "Texte relancé." });
        const { services, readAt } = servicesReading([done], {
          retry: vi.fn(async () => Promise.reject(new ApiError(status, "introuvable"))),
          retryViaWs: (kind, id) => retryViaNewLink(kind, id, linkOptions(server, account)),
        });
        const consultation = record({ mode: "ambient_transcription" });
        const result = await settle(retryKeptAudio(consultation, services));
        const socket = server.last();
        expect(socket.sent).toEqual([
          { type: "stop_recording", data: { session_id: "sess-1" } },
          expect.objectContaining({ type: "start_transcription" }),
        ]);
        expect(JSON.stringify(socket.sent[1])).toContain("ambient_transcription");
        expect(socket.readyState).toBe(3);
        expect(server.sockets).toHaveLength(1);
        if (transcript) {
          expect(result).toEqual({ value: done });
          expect(readAt).toEqual([0]);
        } else {
          expect("error" in result && result.error.message).toBe(LINK_TEXTS.transcriptionIdle);
          expect(readAt).toEqual([]);
        }
      }
    }
  });

  it("passes other refusals on and needs a session for the socket", async () => {
    const cases: [Partial<HistoryEntry>, Error, string][] = [
      [{}, new ApiError(500, "panne"), "panne"],
      [
        { recordingSessionId: null },
        new ApiError(404, "x"),
        "Session audio introuvable pour relancer la transcription.",
      ],
      [
        { recordingSessionId: "  " },
        new ApiError(501, "x"),
        "Session audio introuvable pour relancer la transcription.",
      ],
    ];
    for (const [fields, refusal, text] of cases) {
      const { services } = servicesReading([record()], {
        retry: vi.fn(async () => Promise.reject(refusal)),
      });
      const { error } = (await settle(retryKeptAudio(record(fields), services))) as {
        error: Error;
      };
      expect(error.message).toBe(text);
      expect(services.retryViaWs).not.toHaveBeenCalled();
    }
  });

  it("gives a consultation's transcript, raw text first, and fails on an empty one", async () => {
    const cases: [HistoryEntry, string][] = [
      [record({ rawTranscript: " brut ", finalText: "final" }), "ok:brut"],
      [record({ status: "success", finalText: " final " }), "ok:final"],
      [
        record({ status: "success" }),
        "err:Le serveur n’a pas pu transcrire l’audio conservé. Réessayez dans un instant.",
      ],
    ];
    for (const [read, expected] of cases) {
      const { services } = servicesReading([read]);
      const result = await settle(retryAmbientKeptAudio(record(), services));
      expect("value" in result ? `ok:${result.value}` : `err:${result.error.message}`).toBe(
        expected,
      );
      expect(services.retry).toHaveBeenCalledWith("rec-1", "ambient_transcription");
    }
  });
});

describe("useRetryTranscription", () => {
  const partial = "Patient vu ce jour pour";
  const cases = [
    {
      name: "ten unchanged empty reads",
      before: record(),
      reads: [record()],
      error: CACHED_AUDIO_TIMEOUT_TEXT,
      toast: "!La relance n’a pas abouti",
    },
    {
      name: "ten unchanged reads of an old partial text",
      before: record({ finalText: partial, rawTranscript: partial }),
      reads: [record({ finalText: partial, rawTranscript: partial })],
      error: CACHED_AUDIO_TIMEOUT_TEXT,
      toast: "!La relance n’a pas abouti",
    },
    {
      name: "an old partial text that reads as a success while it is transcribed again",
      before: record({ finalText: partial, rawTranscript: partial }),
      reads: [record({ status: "success", finalText: partial, rawTranscript: partial })],
      error: CACHED_AUDIO_TIMEOUT_TEXT,
      toast: "!La relance n’a pas abouti",
    },
    {
      name: "a new text",
      before: record({ finalText: partial }),
      reads: [record(), record({ status: "success", finalText: `${partial} une toux.` })],
      error: null,
      toast: "Texte récupéré",
      recovered: true,
    },
  ];

  it.each(cases)("$name", async ({ before, reads, error, toast, recovered }) => {
    const { services } = servicesReading(reads);
    const { result } = renderHook(() => useRetryTranscription(services));
    let returned: Promise<HistoryEntry | undefined> | undefined;
    act(() => {
      returned = result.current.retry(before);
    });
    expect(result.current).toMatchObject({ retrying: true, retryingId: "rec-1" });
    // A second retry while one runs gives nothing and asks nothing.
    await act(async () => expect(await result.current.retry(record({ id: "b" }))).toBeUndefined());
    await act(() => vi.advanceTimersByTimeAsync(40_000));
    expect(await returned).toBe(reads.at(-1));
    expect(result.current).toMatchObject({
      retrying: false,
      retryingId: null,
      retryError: error,
      recovered: recovered ?? false,
    });
    expect(toasts()).toEqual([toast]);
    expect(DictationStore.getState().historyVersion).toBe(error ? 0 : 1);
    expect(services.retry).toHaveBeenCalledTimes(1);
  });

  it("reports expired audio and other failures, and resets", async () => {
    const failures: [HistoryEntry, Partial<RetryServices>, string, string][] = [
      [record({ audioUrl: null }), {}, "Audio supprimé", "!Audio supprimé"],
      [
        record(),
        { retry: async () => Promise.reject(new Error("Réseau coupé")) },
        "Réseau coupé",
        "!La relance n’a pas abouti",
      ],
      [
        record(),
        { retry: async () => Promise.reject(new Error("")) },
        CACHED_AUDIO_TIMEOUT_TEXT,
        "!La relance n’a pas abouti",
      ],
      [
        record(),
        { retry: async () => Promise.reject(new ApiError(500, '{"detail":"boom"}')) },
        "Le service est momentanément indisponible. Réessayez dans un instant.",
        "!La relance n’a pas abouti",
      ],
      [
        record(),
        { retry: async () => Promise.reject(new TypeError("Failed to fetch")) },
        "Connexion impossible. Vérifiez votre réseau puis réessayez.",
        "!La relance n’a pas abouti",
      ],
    ];
    for (const [target, extra, error, toast] of failures) {
      ToastStore.setState({ toasts: [] });
      const { services } = servicesReading([record()], extra);
      const { result } = renderHook(() => useRetryTranscription(services));
      await act(async () => expect(await result.current.retry(target)).toBeUndefined());
      expect(result.current.retryError).toBe(error);
      expect(toasts()).toEqual([toast]);
      act(() => result.current.reset());
      expect(result.current).toMatchObject({
        retryError: null,
        recovered: false,
        retryingId: null,
      });
    }
  });
});
