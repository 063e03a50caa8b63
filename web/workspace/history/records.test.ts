import { describe, expect, it } from "vitest";
import { AuthStore, setScopedItem } from "../../account";
import { DOCUMENT_LINKS_KEY } from "./link-store";
import { audioExpiryLabel, audioExpiryOf, isAudioAvailable } from "./audio";
import { resolveAudioUrl, toHistoryEntry, type HistoryEntryWire } from "./records";

describe("toHistoryEntry", () => {
  it("fills every field from a complete record", () => {
    expect(
      toHistoryEntry(
        {
          id: "rec-1",
          mode: "assistant",
          raw_transcript: "brut",
          final_text: "final",
          language: "fr",
          source_device: "mobile",
          created_at: "2026-12-16T10:00:00Z",
          audio_url: "https://cdn.example/a.wav",
          audio_expires_at: " 2026-12-17T10:00:00Z ",
          status: "failed",
          recording_session_id: " rs-1 ",
          duration_seconds: "12.5",
          document_id: " doc-1 ",
        },
        "http://api",
      ),
    ).toEqual({
      id: "rec-1",
      mode: "assistant",
      rawTranscript: "brut",
      finalText: "final",
      language: "fr",
      sourceDevice: "mobile",
      createdAt: "2026-12-16T10:00:00Z",
      audioUrl: "https://cdn.example/a.wav",
      audioExpiresAt: "2026-12-17T10:00:00Z",
      status: "failed",
      recordingSessionId: "rs-1",
      durationSeconds: 12.5,
      documentId: "doc-1",
    });
  });

  it.each<[string, HistoryEntryWire, Partial<ReturnType<typeof toHistoryEntry>>]>([
    ["no status, blank texts", { final_text: "", raw_transcript: "   " }, { status: "failed" }],
    ["no status, raw text", { final_text: "", raw_transcript: "ok" }, { status: "success" }],
    ["an unknown status", { status: "transcribing", final_text: "x" }, { status: "success" }],
    [
      "wrong types",
      { id: 3, mode: "autre", final_text: 5, source_device: "tv", language: 1 },
      {
        id: "",
        mode: "voice_dictation",
        finalText: "",
        sourceDevice: "unknown",
        language: null,
      },
    ],
    [
      "session_id as fallback",
      { recording_session_id: " ", session_id: "s-2" },
      {
        recordingSessionId: "s-2",
      },
    ],
    ["duration in ms", { duration_ms: 1600 }, { durationSeconds: 2 }],
    [
      "negative seconds, ms as text",
      { duration_seconds: -1, duration_ms: "2400" },
      {
        durationSeconds: 2,
      },
    ],
    [
      "no readable duration",
      { duration_seconds: "abc", duration_ms: Infinity },
      {
        durationSeconds: null,
      },
    ],
    [
      "blank audio fields",
      { audio_url: "  ", audio_expires_at: "" },
      {
        audioUrl: null,
        audioExpiresAt: null,
      },
    ],
  ])("reads %s", (_name, wire, expected) => {
    expect(toHistoryEntry(wire, "http://api")).toMatchObject(expected);
  });

  it("takes the document of the stored link when the service names none", () => {
    AuthStore.setState({ ...AuthStore.getInitialState(), anonId: "a1", authReady: true }, true);
    setScopedItem(
      DOCUMENT_LINKS_KEY,
      "anon:a1",
      JSON.stringify({ r: { documentId: "doc-local", kind: "assistant" } }),
    );
    expect(toHistoryEntry({ id: "r" }).documentId).toBe("doc-local");
    expect(toHistoryEntry({ id: "r", document_id: "doc-srv" }).documentId).toBe("doc-srv");
    expect(toHistoryEntry({ id: "other" }).documentId).toBeNull();
  });

  it.each([
    ["/api/a.wav", "http://h:8000", "http://h:8000/api/a.wav"],
    ["api/a.wav", "http://h:8000/", "http://h:8000/api/a.wav"],
    ["//api/a.wav", "http://h:8000//", "http://h:8000/api/a.wav"],
    [" https://cdn/x.wav ", "http://h", "https://cdn/x.wav"],
    ["HTTP://cdn/x.wav", "http://h", "HTTP://cdn/x.wav"],
    ["a.wav", "", "/a.wav"],
  ])("joins the audio address %s to %s", (url, base, expected) => {
    expect(resolveAudioUrl(url, base)).toBe(expected);
  });
});

describe("audio retention", () => {
  const now = Date.parse("2026-12-16T12:00:00Z");
  const ago = (ms: number) => new Date(now - ms).toISOString();
  const withAudio = (createdAt: string, audioExpiresAt: string | null = null) => ({
    audioUrl: "http://h/a.wav",
    createdAt,
    audioExpiresAt,
  });

  it.each([
    ["23 h 30 min ago", withAudio(ago(23.5 * 3600_000)), "Audio supprimé dans 30 min"],
    ["59 s before expiry", withAudio(ago(24 * 3600_000 - 59_000)), "Audio supprimé dans 1 min"],
    ["1 h 59 min left", withAudio(ago(22 * 3600_000 + 60_000)), "Audio supprimé dans 1 h"],
    ["past 24 h", withAudio(ago(24 * 3600_000 + 1)), "Audio supprimé"],
    ["exactly 24 h", withAudio(ago(24 * 3600_000)), "Audio supprimé"],
    ["an unreadable expiry", withAudio(ago(0), "bientôt"), "Audio supprimé"],
    [
      "the service's expiry",
      withAudio(ago(0), new Date(now + 3 * 3600_000).toISOString()),
      "Audio supprimé dans 3 h",
    ],
    ["no audio", { audioUrl: null, createdAt: ago(0), audioExpiresAt: null }, "Audio supprimé"],
  ])("labels a record made %s", (_name, entry, label) => {
    expect(audioExpiryLabel(entry, now)).toBe(label);
  });

  it("keeps audio of unknown expiry, and counts 24 h from creation otherwise", () => {
    expect(isAudioAvailable(withAudio("pas une date"), now)).toBe(true);
    expect(audioExpiryOf(withAudio("pas une date"))).toBeNull();
    expect(audioExpiryOf(withAudio("2026-12-16T00:00:00.000Z"))).toBe("2026-12-17T00:00:00.000Z");
    expect(audioExpiryOf({ ...withAudio("2026-12-16T00:00:00Z"), audioUrl: null })).toBeNull();
  });
});
