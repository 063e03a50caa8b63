import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LinkClosedError } from "./errors";
import { FakeAccount, FakeVoiceServer, chunk, linkOptions } from "./testing/fake-voice-server";
import { LINK_LOG, LINK_TEXTS } from "./texts";
import {
  TranscriptionLink,
  type LinkCallbacks,
  type TranscriptionLinkOptions,
} from "./transcription-link";

let server: FakeVoiceServer;
let account: FakeAccount;
let link: TranscriptionLink;
let reported: string[];
let statuses: string[];
let consoleLines: string[];

const tick = (ms = 0) => vi.advanceTimersByTimeAsync(ms);

function callbacks(extra: LinkCallbacks = {}): LinkCallbacks {
  return {
    onError: (e) => reported.push(e.message),
    onConnectionStatus: (s) => statuses.push(s),
    ...extra,
  };
}

function newLink(options: Partial<TranscriptionLinkOptions> = {}) {
  link = new TranscriptionLink({ ...linkOptions(server, account), ...options });
  return link;
}

/** Connected and recording, with `count` chunks handed over. */
async function recording(count = 0, extra: LinkCallbacks = {}) {
  await link.connect(callbacks(extra));
  await link.startRecording("fr-FR");
  for (let i = 1; i <= count; i++) link.sendAudio(chunk(i));
  await tick();
}

/** Resolves or rejects to a text, so a table can compare outcomes. */
const outcome = (p: Promise<unknown>) =>
  p.then(
    (v) => `ok:${String(v)}`,
    (e: Error) => `err:${e.message}`,
  );

const sentSeqs = (socketIndex: number) =>
  server.sockets[socketIndex]!.sent.filter((m) => m.type === "send_audio").map(
    (m) => m.sequence_number,
  );

beforeEach(() => {
  vi.useFakeTimers();
  server = new FakeVoiceServer();
  account = new FakeAccount();
  reported = [];
  statuses = [];
  consoleLines = [];
  for (const level of ["log", "info", "warn", "error"] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      consoleLines.push(args.map(String).join(" "));
    });
  }
  newLink();
});

afterEach(() => {
  link.disconnect();
  vi.useRealTimers();
  vi.restoreAllMocks();
  // No console line may ever carry the token of the connect address.
  for (const line of consoleLines) expect(line).not.toContain("jeton-secret");
});

describe("connect", () => {
  it("sends the query in order and reuses an open socket", async () => {
    await link.connect(callbacks(), { device: "desktop", session: "pro-7" });
    await link.connect(callbacks());
    expect(server.sockets).toHaveLength(1);
    const url = new URL(server.last().url);
    expect([...url.searchParams.keys()]).toEqual(["device", "device_instance", "token", "session"]);
    expect(url.searchParams.get("token")).toBe("jeton-secret-123");
  });

  it.each([
    ["no credentials at all", [], null, 0, LINK_TEXTS.authMissing],
    ["an anonymous session obtained", ["anon-1"], "anon_session_id=anon-1", 1, null],
  ])("%s", async (_name, sessions, inUrl, sockets, failure) => {
    account.accessToken = null;
    account.anonymousSessions = sessions;
    const result = await outcome(link.connect(callbacks()));
    expect(result).toBe(failure ? `err:${failure}` : "ok:undefined");
    expect(server.sockets).toHaveLength(sockets);
    if (inUrl) expect(server.last().url).toContain(inUrl);
    expect(reported).toEqual(failure ? [failure] : []);
  });

  it("tries four times, then once more with a new anonymous session, then gives up", async () => {
    account.accessToken = null;
    account.anonymousSessions = ["anon-1", "anon-2"];
    server.autoOpen = false;
    const connecting = outcome(link.connect(callbacks()));
    for (let i = 0; i < 8; i++) {
      await tick();
      server.last().drop(1006);
      await tick(2_000);
    }
    expect(await connecting).toBe(`err:${LINK_TEXTS.unreachable}`);
    expect(server.sockets.map((s) => new URL(s.url).searchParams.get("anon_session_id"))).toEqual([
      "anon-1",
      "anon-1",
      "anon-1",
      "anon-1",
      "anon-2",
      "anon-2",
      "anon-2",
      "anon-2",
    ]);
    expect(reported).toEqual([LINK_TEXTS.unreachable]);
  });

  it.each([
    ["never opens", (s: { drop(c?: number): void }) => void s, 8_000, LINK_TEXTS.openTimeout],
    [
      "fails",
      (s: { onerror: ((e: unknown) => void) | null }) => s.onerror?.({}),
      0,
      LINK_TEXTS.socketError,
    ],
  ])("an attempt whose socket %s is retried after 300 ms", async (_name, act, wait, _text) => {
    server.autoOpen = false;
    const connecting = link.connect(callbacks());
    await tick();
    act(server.last() as never);
    await tick(wait + 299);
    expect(server.sockets).toHaveLength(1);
    await tick(1);
    server.last().open();
    await connecting;
    expect(link.currentPhase()).toBe("idle");
  });

  it("tells of open, ready and closed, and the latest callbacks are the ones called", async () => {
    const seen: string[] = [];
    const hooks = (tag: string) => ({
      onOpen: () => seen.push(`${tag}:open`),
      onReady: () => seen.push(`${tag}:ready`),
      onClosed: () => seen.push(`${tag}:closed`),
    });
    await link.connect(callbacks(), hooks("a"));
    await link.connect({ onError: (e) => seen.push(`b:error:${e.message}`) }, hooks("b"));
    server.last().drop(1006);
    expect(seen).toEqual(["a:open", "a:ready", "b:closed", `b:error:${LINK_TEXTS.idleClosed1006}`]);
    expect(reported).toEqual([]);
  });

  it("a socket factory that throws quotes no address", async () => {
    newLink({
      createSocket: (url) => {
        throw new SyntaxError(`The URL '${url}' is invalid`);
      },
    });
    const result = outcome(link.connect(callbacks()));
    await tick(5_000);
    expect(await result).toBe(`err:${LINK_TEXTS.unreachable}`);
  });
});

describe("recording and acknowledgements", () => {
  it("queues chunks until recording_started, then sends them in order", async () => {
    server.answerStart = false;
    await link.connect(callbacks());
    const starting = link.startRecording("fr-FR");
    for (let i = 1; i <= 3; i++) link.sendAudio(chunk(i));
    expect(sentSeqs(0)).toEqual([]);
    server.last().deliver({ type: "recording_started", session_id: "rec-x" });
    await starting;
    expect(link.currentPhase()).toBe("recording");
    expect(sentSeqs(0)).toEqual([1, 2, 3]);
    expect(server.last().types()).not.toContain("language");
  });

  it("after a drop resends only what the service did not acknowledge, with its numbers", async () => {
    await recording(3);
    server.receive = false;
    for (let i = 4; i <= 6; i++) link.sendAudio(chunk(i));
    server.receive = true;
    server.last().drop(1006);
    await tick(500);
    expect(statuses).toEqual(["reconnecting", "restored"]);
    expect(server.sockets[1]!.types().slice(0, 2)).toEqual(["resume_recording", "send_audio"]);
    expect(sentSeqs(1)).toEqual([4, 5, 6]);
    link.sendAudio(chunk(7));
    expect(await link.finishRecording()).toBe("texte dicté");
    expect([...server.frames.get("rec-1")!.keys()]).toEqual([1, 2, 3, 4, 5, 6, 7]);
    expect(link.getLastTranscriptIncomplete()).toBeNull();
  });

  it("a recording dropped before its session id starts again and sends its queue there", async () => {
    server.answerStart = false;
    await link.connect(callbacks());
    const starting = link.startRecording("fr-FR");
    link.sendAudio(chunk(1));
    link.sendAudio(chunk(2));
    server.answerStart = true;
    server.last().drop(1006);
    await tick(500);
    await starting;
    expect(link.getRecordingSessionId()).toBe("rec-1");
    expect(server.sockets[1]!.types()).toEqual(["start_recording", "send_audio", "send_audio"]);
  });

  it("the cap drops the chunk that would cross it and reports once", async () => {
    const limits: string[] = [];
    newLink({ maxUnackedAudioBytes: 200 });
    server.acknowledge = false;
    await recording(0, { onRecordingLimit: (e) => limits.push(e.message) });
    for (let i = 1; i <= 5; i++) link.sendAudio(chunk(i, 64));
    expect(sentSeqs(0)).toEqual([1, 2, 3]);
    expect(link.getDroppedAudioChunks()).toBe(2);
    expect(limits).toEqual([LINK_TEXTS.bufferFull]);
    expect(consoleLines).toContain(
      "[orvane] tampon audio plein (192 o, 3 frame(s) en attente) — enregistrement arrêté",
    );
  });

  it("the cap goes to onWarning without onRecordingLimit", async () => {
    const warnings: string[] = [];
    newLink({ maxUnackedAudioBytes: 10 });
    await recording(0, { onWarning: (e) => warnings.push(e.message) });
    link.sendAudio(chunk(1, 64));
    expect(warnings).toEqual([LINK_TEXTS.bufferFull]);
  });

  it("a stall of 8 s takes the link for dead and resumes on a new socket", async () => {
    await recording(0);
    server.receive = false;
    link.sendAudio(chunk(1));
    server.receive = true;
    await tick(7_000);
    expect(server.sockets).toHaveLength(1);
    await tick(1_000);
    expect(consoleLines).toContain(
      "[orvane] aucun accusé serveur depuis 8 s (1 frame(s) en attente) — lien tenu pour mort, reconnexion",
    );
    await tick(500);
    expect(server.sockets).toHaveLength(2);
    expect(sentSeqs(1)).toEqual([1]);
    expect(await link.finishRecording()).toBe("texte dicté");
  });
});

describe("reconnection", () => {
  it("the 40 s budget allows twelve attempts, then the recording ends with its text", async () => {
    await recording(2);
    server.refuse = true;
    server.last().drop(1006);
    // waits 0.5, 1, 2, 4, then 4 s: the twelfth ends at 39.5 s, a thirteenth would end past 40 s
    await tick(39_499);
    expect(reported).toEqual([]);
    await tick(1);
    expect(server.sockets).toHaveLength(1 + 12);
    expect(reported).toEqual([LINK_TEXTS.reconnectBudget]);
    expect(link.currentPhase()).toBe("idle");
  });

  it("a refused resume fails the stop with its text", async () => {
    await recording(2);
    server.resume = () => ({ type: "error", data: { code: "SESSION_NOT_FOUND", message: "x" } });
    server.receive = false;
    link.sendAudio(chunk(3));
    const stopping = outcome(link.finishRecording());
    server.last().drop(1006);
    await tick(1_000);
    expect(await stopping).toBe(`err:${LINK_TEXTS.resumeRefused}`);
    expect(consoleLines).toContain("[orvane] reprise refusée par le serveur (SESSION_NOT_FOUND)");
    expect(reported).toEqual([]);
  });

  it("a recording_started of another session during a resume is stopped, not adopted", async () => {
    await recording(1);
    server.resume = null;
    server.last().drop(1006);
    await tick(500);
    server.last().deliver({ type: "recording_started", data: { session_id: "rec-other" } });
    expect(server.last().sent.at(-1)).toEqual({
      type: "stop_recording",
      data: { session_id: "rec-other" },
    });
    expect(link.getRecordingSessionId()).toBe("rec-1");
    expect(link.currentPhase()).toBe("recording");
  });

  it("a connect during the reconnection waits for it instead of opening its own socket", async () => {
    await recording(1);
    server.last().drop(1006);
    const connecting = link.connect(callbacks());
    await tick(500);
    await connecting;
    expect(server.sockets).toHaveLength(2);
    expect(server.last().types()[0]).toBe("resume_recording");
  });

  it("an account that has gone ends the reconnection with the refusal text", async () => {
    await recording(1);
    account.switchTo("anon:a-1", null, "a-1");
    server.last().drop(1006);
    await tick(1_000);
    expect(reported).toEqual([LINK_TEXTS.resumeRefused]);
    expect(server.sockets).toHaveLength(1);
  });
});

describe("a socket the service is closing is lost for the recording", () => {
  const refused = () => ({ type: "error", data: { code: "SESSION_CANNOT_RESUME", message: "x" } });
  it.each([
    ["the stop, its close event following", "stop", 100, null, "ok:texte dicté"],
    ["the stop, its close event never coming", "stop", null, null, "ok:texte dicté"],
    ["the stop, the resume refused", "stop", 100, refused, `err:${LINK_TEXTS.resumeRefused}`],
    ["the stop, the service gone", "stop", null, "gone", `err:${LINK_TEXTS.reconnectBudget}`],
    ["right after recording_stopped", "stopped", 100, null, "ok:texte dicté"],
    ["while chunks are still coming", "recording", null, null, "ok:texte dicté"],
  ] as const)("%s", async (_name, when, closeAfter, resume, expected) => {
    await recording(2);
    const first = server.last();
    if (resume === "gone") server.refuse = true;
    else if (resume) server.resume = resume;
    const closeEvent = async () => {
      if (closeAfter === null) return;
      await tick(closeAfter);
      first.drop(1000);
    };
    let stopping: Promise<string>;
    if (when === "stopped") {
      server.answerStop = false;
      stopping = outcome(link.finishRecording());
      await tick();
      first.deliver({ type: "recording_stopped", data: {} });
      first.closing();
      await closeEvent();
    } else {
      // one chunk lost on the way, so that the resume has something to resend
      server.receive = false;
      link.sendAudio(chunk(3));
      server.receive = true;
      first.closing();
      if (when === "recording") {
        link.sendAudio(chunk(4));
        await closeEvent();
        // the watchdog's tick and the first reconnect wait
        await tick(1_500);
      }
      stopping = outcome(link.finishRecording());
      if (when === "stop") await closeEvent();
    }
    await tick(40_000);
    expect(await stopping).toBe(expected);
    expect(reported).toEqual([]);
    expect(link.currentPhase()).toBe("idle");
    // a close event that never came is logged as a cut without a close frame
    expect(consoleLines).toContain(LINK_LOG.cut(closeAfter === null ? 1006 : 1000));
    if (expected.startsWith("err:")) return;
    expect(statuses).toEqual(["reconnecting", "restored"]);
    expect(link.getLastTranscriptIncomplete()).toBeNull();
    const kept = server.frames.get("rec-1")!;
    const sent = { stop: [1, 2, 3], stopped: [1, 2], recording: [1, 2, 3, 4] }[when];
    expect([...kept.keys()].sort()).toEqual(sent);
    expect([...kept.values()].every((times) => times === 1)).toBe(true);
    if (when === "stopped") expect(server.last().types()).toEqual(["start_transcription"]);
  });
});

describe("stop and transcription", () => {
  it.each([
    [
      "completed",
      { type: "transcription_completed", data: { processed_text: "Bonjour." } },
      "ok:Bonjour.",
      null,
    ],
    [
      "completed, raw text only",
      { type: "transcription_completed", full_text: "brut" },
      "ok:brut",
      null,
    ],
    [
      "failed with a partial text",
      { type: "transcription_failed", data: { partial_text: "Bon", error_message: "x" } },
      "ok:Bon",
      "failed",
    ],
    [
      "failed without one",
      { type: "transcription_failed", data: { error_message: "Moteur en panne" } },
      "err:Moteur en panne",
      null,
    ],
    [
      "failed with nothing",
      { type: "transcription_failed" },
      `err:${LINK_TEXTS.transcriptionFailed}`,
      null,
    ],
    [
      "aborted",
      { type: "transcription_aborted", data: { partial_text: "Bonj" } },
      "ok:Bonj",
      "aborted",
    ],
  ])("%s", async (_name, answer, expected, incomplete) => {
    server.transcript = null;
    await recording(2);
    const finishing = outcome(link.finishRecording("assistant"));
    await tick();
    const request = server.last().sent.at(-1)!;
    expect(request).toEqual({
      type: "start_transcription",
      recording_session_id: "rec-1",
      model: "whisper-large-v3-turbo",
      mode: "assistant",
    });
    server.last().deliver(answer);
    expect(await finishing).toBe(expected);
    expect(link.getLastTranscriptIncomplete()).toBe(incomplete);
    expect(link.currentPhase()).toBe("idle");
  });

  it("a stop whose drain gives up passes the text on as undrained", async () => {
    await recording(1);
    server.acknowledge = false;
    link.sendAudio(chunk(2));
    const finishing = link.finishRecording();
    // the stall watchdog resumes, the service acknowledges what it kept, and stays silent
    server.resume = (id) => ({
      type: "recording_resumed",
      data: { session_id: id, last_sequence_number: 1 },
    });
    await tick(20_000);
    expect(await finishing).toBe("texte dicté");
    expect(consoleLines).toContain("[orvane] 1 frame(s) sans accusé serveur à l’arrêt");
    expect(link.getLastTranscriptIncomplete()).toBe("undrained");
  });

  it("a stop with no chunk sent fails with the silent-microphone text", async () => {
    await recording(0);
    expect(await outcome(link.finishRecording())).toBe(`err:${LINK_TEXTS.nothingSent}`);
    expect(server.last().types()).toContain("stop_recording");
    expect(link.currentPhase()).toBe("idle");
  });

  it.each([
    ["idle", [], 90_000, LINK_TEXTS.transcriptionIdle],
    [
      "total",
      Array.from({ length: 9 }, (_, i) => (i + 1) * 60_000),
      600_000,
      LINK_TEXTS.transcriptionTotal,
    ],
  ])("the %s timeout abandons the transcription", async (_name, progressAt, limit, text) => {
    server.transcript = null;
    await recording(1);
    const finishing = outcome(link.finishRecording());
    await tick();
    let at = 0;
    for (const when of progressAt) {
      await tick(when - at - 1);
      at = when - 1;
      server.last().deliver({ type: "transcription_progress", data: { partial_text: "…" } });
    }
    await tick(limit - at - 1);
    expect(link.currentPhase()).toBe("transcribing");
    await tick(1);
    expect(await finishing).toBe(`err:${text}`);
    expect(link.currentPhase()).toBe("idle");
  });

  it("a cut after the stop reconnects without resuming or resending, then transcribes", async () => {
    server.answerStop = false;
    await recording(2);
    const finishing = link.finishRecording();
    await tick();
    expect(link.currentPhase()).toBe("stopped");
    server.last().drop(1006);
    await tick(4_000);
    expect(await finishing).toBe("texte dicté");
    expect(server.sockets[1]!.types()).toEqual(["start_transcription"]);
    expect(reported).toEqual([]);
  });

  it("frames left undrained at the stop are not resent after a cut: the service refuses them", async () => {
    server.answerStop = false;
    await recording(2);
    server.receive = false;
    link.sendAudio(chunk(3));
    const finishing = link.finishRecording();
    await tick(10_000);
    expect(link.currentPhase()).toBe("stopped");
    const socketsBefore = server.sockets.length;
    server.last().drop(1006);
    await tick(4_000);
    expect(await finishing).toBe("texte dicté");
    expect(server.sockets.slice(socketsBefore).map((s) => s.types())).toEqual([
      ["start_transcription"],
    ]);
    expect(link.getLastTranscriptIncomplete()).toBe("undrained");
  });

  it("a cut during the transcription fails it with the keep-the-recording text", async () => {
    server.transcript = null;
    await recording(1);
    const finishing = outcome(link.finishRecording());
    await tick();
    server.last().drop(1011);
    expect(await finishing).toBe(`err:${LINK_TEXTS.transcriptionCut}`);
    await tick(5_000);
    expect(server.sockets).toHaveLength(1);
  });

  it("retranscribes a kept session, stopping it first, reconnecting when needed", async () => {
    await link.connect(callbacks());
    server.last().drop(1000);
    expect(reported).toEqual([LINK_TEXTS.idleClosed(1000)]);
    expect(await link.retryTranscription("voice_dictation", "rec-old")).toBe("texte dicté");
    expect(server.last().types()).toEqual(["stop_recording", "start_transcription"]);
    expect(link.getLastDictationRecordId()).toBe("dr-1");
    expect(
      await outcome(
        new TranscriptionLink(linkOptions(server, account)).retryTranscription("assistant"),
      ),
    ).toBe(`err:${LINK_TEXTS.nothingToTranscribe}`);
  });

  it("discarding a start still waiting settles it and stops the late recording", async () => {
    server.answerStart = false;
    await link.connect(callbacks());
    const starting = outcome(link.startRecording("fr-FR"));
    await link.discardRecording();
    expect(await starting).toBe(`err:${LINK_TEXTS.recordingDiscarded}`);
    server.last().deliver({ type: "recording_started", data: { session_id: "rec-late" } });
    expect(server.last().sent.at(-1)).toEqual({
      type: "stop_recording",
      data: { session_id: "rec-late" },
    });
    await link.connect(callbacks());
    expect(server.sockets).toHaveLength(1);
  });

  it("discarding stops the server's recording and forgets it", async () => {
    await recording(2);
    await link.discardRecording();
    expect(server.last().sent.at(-1)).toEqual({
      type: "stop_recording",
      data: { session_id: "rec-1" },
    });
    expect(link.getRecordingSessionId()).toBeNull();
    link.sendAudio(chunk(9));
    expect(sentSeqs(0)).toEqual([1, 2]);
  });
});

describe("closes while idle", () => {
  it.each([
    [1006, LINK_TEXTS.idleClosed1006],
    [1001, LINK_TEXTS.idleClosed(1001)],
    ["no code", LINK_TEXTS.idleClosed1006],
  ])("code %s is reported, not reconnected; the next connect reopens", async (code, text) => {
    await link.connect(callbacks());
    server.last().drop(code === "no code" ? undefined : code);
    await tick(5_000);
    expect(reported).toEqual([text]);
    expect(server.sockets).toHaveLength(1);
    await link.connect(callbacks());
    expect(server.sockets).toHaveLength(2);
  });
});

describe("the start is bounded", () => {
  it("fails at 10 s, reopens at the next connect, and stops a late recording_started", async () => {
    server.answerStart = false;
    await link.connect(callbacks());
    const first = server.last();
    const starting = outcome(link.startRecording("fr-FR"));
    link.sendAudio(chunk(1));
    await tick(9_999);
    expect(link.currentPhase()).toBe("starting");
    await tick(1);
    expect(await starting).toBe(`err:${LINK_TEXTS.startNotConfirmed}`);
    expect(link.currentPhase()).toBe("idle");
    first.deliver({ type: "recording_started", data: { session_id: "rec-late" } });
    expect(first.sent.at(-1)).toEqual({ type: "stop_recording", data: { session_id: "rec-late" } });
    server.answerStart = true;
    await link.connect(callbacks());
    expect(server.sockets).toHaveLength(2);
    expect(first.closedWith).not.toBeNull();
    await link.startRecording("fr-FR");
    expect(link.getRecordingSessionId()).toBe("rec-1");
  });
});

describe("disconnect settles every wait", () => {
  it.each([
    [
      "the start",
      async () => {
        server.answerStart = false;
        await link.connect(callbacks());
      },
      () => link.startRecording("fr-FR"),
    ],
    [
      "the drain",
      async () => {
        server.acknowledge = false;
        await recording(2);
      },
      () => link.finishRecording(),
    ],
    [
      "the stop",
      async () => {
        server.answerStop = false;
        await recording(2);
      },
      () => link.finishRecording(),
    ],
    [
      "the resume",
      async () => {
        server.resume = null;
        server.acknowledge = false;
        await recording(1);
      },
      () => {
        const stopping = link.finishRecording();
        server.last().drop(1006);
        return stopping;
      },
    ],
    [
      "the transcription",
      async () => {
        server.transcript = null;
        await recording(1);
      },
      () => link.finishRecording(),
    ],
    [
      "the connection",
      async () => {
        server.autoOpen = false;
      },
      () => link.connect(callbacks()),
    ],
  ])("%s", async (_name, setUp, begin) => {
    await setUp();
    const settled = outcome(begin());
    await tick(600);
    link.disconnect();
    await tick(20_000);
    expect(await settled).toBe(`err:${new LinkClosedError().message}`);
    expect(link.currentPhase()).toBe("idle");
    expect(reported).toEqual([]);
  });
});

describe("the account of the link", () => {
  it("a scope change disconnects an idle link at once", async () => {
    await link.connect(callbacks());
    account.switchTo("anon:a-1", null, "a-1");
    expect(server.last().closedWith).toBe(1000);
    await link.connect(callbacks());
    expect(new URL(server.last().url).searchParams.get("anon_session_id")).toBe("a-1");
  });

  it("a busy link keeps its recording and closes when the transcription ends", async () => {
    await recording(2);
    account.switchTo("u:praticien-2", "jeton-secret-autre");
    link.sendAudio(chunk(3));
    expect(server.last().closedWith).toBeNull();
    expect(await link.finishRecording()).toBe("texte dicté");
    await tick();
    expect(server.last().closedWith).toBe(1000);
    await link.connect(callbacks());
    expect(server.last().url).toContain("token=jeton-secret-autre");
  });

  it("a discard after an account change sends its stop before the link closes", async () => {
    await recording(2);
    account.switchTo("u:praticien-2", "jeton-secret-autre");
    await link.discardRecording();
    await tick();
    expect(server.sockets[0]!.types().at(-1)).toBe("stop_recording");
    expect(server.sockets[0]!.closedWith).toBe(1000);
    expect(consoleLines.filter((line) => line.includes("abandon"))).toEqual([]);
  });

  it("connect on an open socket of another account opens a new one", async () => {
    await link.connect(callbacks());
    // the change went unseen (no watcher yet at the time, e.g. another page's record)
    newLink();
    await link.connect(callbacks());
    account.accessToken = "jeton-secret-b";
    (account as unknown as { currentScope: string }).currentScope = "u:b";
    await link.connect(callbacks());
    expect(server.sockets).toHaveLength(3);
    expect(server.last().url).toContain("token=jeton-secret-b");
  });
});

describe("bad frames", () => {
  const frames: [string, unknown][] = [
    ["not JSON", "{oops"],
    ["binary", new ArrayBuffer(4)],
    ["a list", "[1,2]"],
    ["no type", { data: {} }],
    ["unknown type", { type: "mystery", data: { x: 1 } }],
    ["ack as text", { type: "audio_received", data: { sequence_number: "3" } }],
    ["ack negative", { type: "audio_received", data: { sequence_number: -4 } }],
    ["ack above sent", { type: "audio_received", data: { sequence_number: 99 } }],
    [
      "ack of another session",
      { type: "audio_received", data: { session_id: "rec-9", sequence_number: 2 } },
    ],
    ["resumed without number", { type: "recording_resumed", data: {} }],
    ["started without id", { type: "recording_started", data: { session_id: 5 } }],
    ["progress of a number", { type: "transcription_progress", data: { partial_text: 7 } }],
    ["peer state of junk", { type: "peer_state", roles: "x", devices: [1, "web"] }],
    ["error of junk", { type: "error", data: { code: 5, message: null } }],
  ];

  it.each(frames)("%s: nothing thrown, nothing lost", async (_name, frame) => {
    // The first two frames never reach the service: only the link's queue holds them.
    server.receive = false;
    await recording(2);
    const socket = server.last();
    expect(() =>
      socket.onmessage?.({
        data:
          typeof frame === "string" || frame instanceof ArrayBuffer ? frame : JSON.stringify(frame),
      }),
    ).not.toThrow();
    expect(["starting", "recording"]).toContain(link.currentPhase());
    server.receive = true;
    link.sendAudio(chunk(3));
    const finishing = link.finishRecording();
    await tick(10_000);
    expect(await finishing).toBe("texte dicté");
    expect(link.getLastTranscriptIncomplete()).toBeNull();
    expect([...server.frames.get("rec-1")!.keys()].sort()).toEqual([1, 2, 3]);
  });

  it("an unreadable frame is logged", async () => {
    await link.connect(callbacks());
    server.last().deliver("{oops");
    expect(consoleLines).toContain("WS: message illisible");
  });

  it("repeated and out-of-order acknowledgements drop nothing twice", async () => {
    server.acknowledge = false;
    await recording(4);
    const s = server.last();
    for (const n of [2, 1, 2, 4, 3])
      s.deliver({ type: "audio_received", data: { sequence_number: n } });
    expect(await outcome(link.finishRecording())).toBe("ok:texte dicté");
  });
});

describe("peer messages", () => {
  it.each([
    [
      { type: "peer_state", roles: ["mobile"], devices: ["web", 3] },
      "presence",
      { type: "peer_state", roles: ["mobile"], devices: ["web"] },
    ],
    [{ type: "peer_state" }, "presence", { type: "peer_state", roles: [] }],
    [
      { type: "peer_connected", role: "mobile", device: "phone-1" },
      "presence",
      { type: "peer_connected", role: "mobile", device: "phone-1" },
    ],
    [{ type: "peer_disconnected", device: 4 }, "presence", { type: "peer_disconnected", role: "" }],
    [
      { type: "peer_event", from_role: "web", payload: { kind: "caret_request" } },
      "event",
      { fromRole: "web", payload: { kind: "caret_request" } },
    ],
    [{ type: "peer_event", payload: [1] }, "event", { fromRole: "", payload: {} }],
    [
      { type: "session_superseded", role: "desktop", device_instance: "d-2" },
      "superseded",
      { role: "desktop", reason: LINK_TEXTS.superseded, deviceInstance: "d-2" },
    ],
  ])("%j", async (frame, kind, expected) => {
    const seen: [string, unknown][] = [];
    await link.connect(callbacks(), {
      onPeerPresence: (e) => seen.push(["presence", e]),
      onPeerEvent: (e) => seen.push(["event", e]),
      onSessionSuperseded: (e) => seen.push(["superseded", e]),
    });
    server.last().deliver(frame);
    expect(seen).toEqual([[kind, expected]]);
    expect(reported).toEqual(kind === "superseded" ? [LINK_TEXTS.superseded] : []);
  });

  it("relays a payload beside its type only while open", async () => {
    link.sendRelay({ kind: "host_hello" });
    await link.connect(callbacks());
    link.sendRelay({ kind: "host_hello", device: "desktop", type: "other" });
    expect(server.last().sent).toEqual([{ type: "relay", kind: "host_hello", device: "desktop" }]);
  });
});
