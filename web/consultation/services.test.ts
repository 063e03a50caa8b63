import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AudioExpiredError, LINK_TEXTS } from "../dictation";
import { fakeAmbientServices } from "./testing/ambient-services";
import { EMPTY_AMBIENT_MODEL } from "./models";
import { ambientTranscriptionWithRetry, observeFromKeptAudio } from "./services";
import { AMBIENT_TEXTS } from "./texts";
import {
  AMBIENT_RECOVER_KEY,
  AMBIENT_WIDGET_RECOVER_KEY,
  AmbientSessionStore,
  readAmbientRecovery,
} from "./session-store";

// Each retry asks again for the kept session, as a consultation.
const R = "retry ambient_transcription sess-1";
const ok = (text: string) => async () => text;
const fail = (message: string) => async (): Promise<string> => {
  throw new Error(message);
};

describe("ambientTranscriptionWithRetry", () => {
  it.each([
    ["the first answer", ok("T"), [], "T", [], []],
    ["a second try after 400 ms", fail("coupé"), [ok("T")], "T", [400], [R]],
    [
      "a third try 1,200 ms later",
      fail("coupé"),
      [fail("encore"), ok("T")],
      "T",
      [400, 1200],
      [R, R],
    ],
    [
      "the last failure after three",
      fail("coupé"),
      [fail("encore"), fail("dernier")],
      new Error("dernier"),
      [400, 1200],
      [R, R],
    ],
    [
      "no retry when nothing was sent",
      fail(LINK_TEXTS.nothingSent),
      [],
      new Error(LINK_TEXTS.nothingSent),
      [],
      [],
    ],
  ])("gives %s", async (_name, finish, retries, outcome, waits, calls) => {
    const fake = fakeAmbientServices({ finish, retries });
    const result = await ambientTranscriptionWithRetry(fake.services, "sess-1").catch(
      (error: unknown) => error,
    );
    expect(result).toEqual(outcome);
    expect(fake.waits).toEqual(waits);
    expect(fake.log).toEqual(["finish ambient_transcription", ...calls]);
  });
});

describe("observeFromKeptAudio", () => {
  const expired = () => Promise.reject(new AudioExpiredError());
  it.each([
    ["the kept audio's new transcript", ok(" Toux. "), "Ancien.", "Toux.", "audio"],
    [
      "the stored transcript once the audio is gone",
      expired,
      " Ancien. ",
      "Ancien.",
      "transcript-fallback",
    ],
    ["no stored transcript for gone audio", expired, "  ", new AudioExpiredError(), null],
    [
      "another failure, even with a stored transcript",
      fail("réseau"),
      "Ancien.",
      new Error("réseau"),
      null,
    ],
    ["a blank new transcript", ok("  "), null, new Error(AMBIENT_TEXTS.noKeptText), null],
  ])("observes %s", async (_name, transcribe, fallbackTranscript, transcript, source) => {
    const fake = fakeAmbientServices();
    const seen: string[] = [];
    const result = await observeFromKeptAudio(fake.services, {
      recordId: "h-7",
      fallbackTranscript,
      transcribe,
      model: EMPTY_AMBIENT_MODEL,
      durationSec: 60,
      onTranscript: (text, id) => seen.push(`${id}: ${text}`),
    }).catch((error: unknown) => error);
    if (transcript instanceof Error) {
      expect(result).toEqual(transcript);
      expect(fake.log).toEqual([]);
      return;
    }
    expect(result).toEqual({
      rawTranscript: transcript,
      observationText: `Obs: ${transcript}`,
      recordId: "h-7",
      source,
    });
    expect(seen).toEqual([`h-7: ${transcript}`]);
    expect(fake.log).toEqual(["save h-7"]);
  });
});

describe("the recovery record", () => {
  beforeEach(() => {
    localStorage.clear();
    AmbientSessionStore.getState().resetToIdle();
  });
  afterEach(() => history.replaceState(null, "", "/"));

  it.each([
    ["not JSON", "{oops", null],
    ["JSON that is no record", "[1]", null],
    ["no session", '{"durationSec":3,"modelName":"SOAP"}', null],
    ["an empty session", '{"recordingSessionId":""}', null],
    [
      "odd duration and name",
      '{"recordingSessionId":"s","durationSec":"12","modelName":""}',
      { recordingSessionId: "s", durationSec: 0, modelName: "Auto" },
    ],
    [
      "a whole record",
      '{"recordingSessionId":"s","durationSec":42,"modelName":"SOAP"}',
      { recordingSessionId: "s", durationSec: 42, modelName: "SOAP" },
    ],
  ])("reads %s", (_name, stored, expected) => {
    localStorage.setItem(AMBIENT_RECOVER_KEY, stored);
    expect(readAmbientRecovery()).toEqual(expected);
  });

  it("is kept by an error with a session and cleared by a success or a new listening", () => {
    const store = AmbientSessionStore.getState();
    store.startListening("SOAP", false, 1_000);
    store.setRecordingSessionId("sess-1");
    store.beginGenerating("", 42);
    store.setError("coupé");
    expect(readAmbientRecovery()).toEqual({
      recordingSessionId: "sess-1",
      durationSec: 42,
      modelName: "SOAP",
    });
    store.setSuccess({ observationText: "O", recordId: "rec-1", clipboardCopiedAt: null });
    expect(readAmbientRecovery()).toBeNull();
    store.setError("encore");
    store.startListening("SOAP", false);
    expect(readAmbientRecovery()).toBeNull();
  });

  // The shell gives the widget a new web view when the windows' web process ends: a record in
  // the page's session storage would be gone with it.
  it("outlives the page's session storage, one record for each window's consultation", () => {
    const store = AmbientSessionStore.getState();
    store.startListening("SOAP", false, 1_000);
    store.setRecordingSessionId("sess-main");
    history.replaceState(null, "", "/?view=ambient-widget");
    store.startListening("Auto", true, 2_000);
    store.setRecordingSessionId("sess-widget");
    sessionStorage.clear();
    expect(readAmbientRecovery()?.recordingSessionId).toBe("sess-widget");
    expect(JSON.parse(localStorage.getItem(AMBIENT_WIDGET_RECOVER_KEY)!)).toMatchObject({
      recordingSessionId: "sess-widget",
    });
    history.replaceState(null, "", "/");
    expect(readAmbientRecovery()?.recordingSessionId).toBe("sess-main");
  });
});
