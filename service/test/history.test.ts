import { describe, expect, it } from "vitest";
import { checkAudioLink, deriveAudioLinkKey, signedAudioPath } from "../src/voice/audio-links.js";
import { readWav } from "../src/voice/wav.js";
import type { HistoryRecordSpec } from "../testing/launch.js";
import { createUser, useTestService, VoiceClient, type TestUser } from "./helpers.js";

const env = useTestService();

const BASE = "/api/v1/voice-recognition";
const DAY_S = 86_400;

type RecordSpec = Omit<HistoryRecordSpec, "user_id">;

async function seed(user: TestUser, spec: RecordSpec = {}): Promise<string> {
  const answer = await env.api.post("/__test/history-records", { user_id: user.user_id, ...spec });
  expect(answer.status).toBe(200);
  return answer.json.id as string;
}

function history(user: TestUser) {
  const auth = env.api.bearer(user.access_token);
  const at = (id: string) => `${BASE}/history/${encodeURIComponent(id)}`;
  const call = (method: string, path: string, body?: unknown) =>
    env.api.call(method, path, body, auth);
  return {
    call,
    list: (query = "") => call("GET", `${BASE}/history${query}`),
    get: (id: string) => call("GET", at(id)),
    patch: (id: string, body: unknown) => call("PATCH", at(id), body),
    remove: (id: string) => call("DELETE", at(id)),
    removeMany: (body: unknown) => call("DELETE", `${BASE}/history`, body),
    retry: (id: string, body: unknown = {}) => call("POST", `${at(id)}/retry`, body),
    link: (id: string, body: unknown) => call("PUT", `${at(id)}/document`, body),
    recordings: (docId: string) =>
      call("GET", `${BASE}/documents/${encodeURIComponent(docId)}/recordings`),
    createDocument: async (title: string) =>
      (await call("POST", "/api/v1/documents", { title, text_content: "" })).json.id as string,
    deleteDocument: (id: string) => call("DELETE", `/api/v1/documents/${encodeURIComponent(id)}`),
  };
}

async function fetchAudio(path: string) {
  const res = await fetch(env.url + path);
  return {
    status: res.status,
    type: res.headers.get("content-type"),
    bytes: Buffer.from(await res.arrayBuffer()),
  };
}

describe("history list and records", () => {
  it("lists the account's records newest first, filtered and paged, with the total", async () => {
    const user = await createUser(env.url);
    const api = history(user);
    const old = await seed(user, { final_text: "Genou gauche", age_s: 3 * DAY_S });
    const mid = await seed(user, { mode: "assistant", final_text: "Épaule DROITE", age_s: 600 });
    const young = await seed(user, { raw_transcript: "épaule gauche", final_text: "" });
    await seed(await createUser(env.url), { final_text: "Épaule d’un autre compte" });

    const all = await api.list();
    expect(all.status).toBe(200);
    expect(all.json.records.map((r: { id: string }) => r.id)).toEqual([young, mid, old]);
    expect(all.json).toMatchObject({ total: 3, limit: 50, offset: 0 });

    const cases: [string, string[], number][] = [
      ["?search=%C3%A9paule", [young, mid], 2],
      ["?search=%20%C3%89PAULE%20droite", [mid], 1],
      ["?mode=assistant", [mid], 1],
      ["?limit=1&offset=1", [mid], 3],
      ["?offset=5", [], 3],
      [`?from=${new Date(Date.now() - DAY_S * 1000).toISOString()}`, [young, mid], 2],
      [`?to=${new Date(Date.now() - DAY_S * 1000).toISOString()}`, [old], 1],
    ];
    for (const [query, ids, total] of cases) {
      const page = (await api.list(query)).json;
      expect({
        query,
        ids: page.records.map((r: { id: string }) => r.id),
        total: page.total,
      }).toEqual({ query, ids, total });
    }
    for (const bad of ["?mode=other", "?limit=0", "?limit=abc", "?offset=-1", "?from=hier"]) {
      expect((await api.list(bad)).status, bad).toBe(422);
    }
  });

  it("reads, edits and deletes one record; other accounts' and unknown ids are not found", async () => {
    const user = await createUser(env.url);
    const api = history(user);
    const id = await seed(user, { raw_transcript: "brut", final_text: "final", audio_s: 1 });
    const record = (await api.get(id)).json;
    expect(record).toMatchObject({
      id,
      mode: "voice_dictation",
      raw_transcript: "brut",
      final_text: "final",
      status: "success",
      source_device: "desktop",
      duration_ms: 1000,
      document_id: null,
    });
    expect(Date.parse(record.audio_expires_at) - Date.parse(record.created_at)).toBe(DAY_S * 1000);

    const patched = await api.patch(id, { final_text: "corrigé", mode: "assistant" });
    expect(patched.json).toMatchObject({ id, final_text: "corrigé", mode: "assistant" });
    expect((await api.patch(id, { final_text: "seul" })).json.mode).toBe("assistant");
    for (const bad of [{}, { final_text: 3 }, { final_text: "x", mode: "autre" }, [1]]) {
      expect([400, 422]).toContain((await api.patch(id, bad)).status);
    }
    expect((await api.call("PATCH", `${BASE}/history/${id}`, "{pas du json")).status).toBe(400);

    const stranger = history(await createUser(env.url));
    for (const other of [id, "inconnu", "a/b", "a%2Fb", "%E0%A4%A"]) {
      const answer = await stranger.get(other);
      expect(answer.status, other).toBe(404);
    }
    expect((await stranger.get(id)).json.code).toBe("NOT_FOUND");
    expect((await stranger.remove(id)).status).toBe(404);

    const audioPath = record.audio_url as string;
    expect((await api.remove(id)).status).toBe(204);
    expect((await api.get(id)).status).toBe(404);
    expect((await fetchAudio(audioPath)).status).toBe(403);
  });

  it("deletes many records of the account and counts them", async () => {
    const user = await createUser(env.url);
    const api = history(user);
    const a = await seed(user);
    const b = await seed(user);
    const keep = await seed(user);
    const foreign = await seed(await createUser(env.url));
    const answer = await api.removeMany({ ids: [a, b, b, foreign, "inconnu"] });
    expect(answer.json).toEqual({ deleted: 2 });
    expect((await api.list()).json.records.map((r: { id: string }) => r.id)).toEqual([keep]);
    for (const bad of [{}, { ids: "a" }, { ids: [1] }, { ids: Array(1001).fill("x") }]) {
      expect((await api.removeMany(bad)).status).toBe(422);
    }
  });
});

describe("retry and audio", () => {
  it("transcribes the kept audio again: answers at once, the record follows", async () => {
    const user = await createUser(env.url);
    const api = history(user);
    const id = await seed(user, { status: "failed", audio_s: 1 });
    await env.api.post("/__test/transcripts", { text: "Nouvelle transcription.", delay_ms: 200 });
    const answer = await api.retry(id, { mode: "assistant" });
    expect(answer.status).toBe(200);
    expect(answer.json).toMatchObject({ id, status: "transcribing" });
    expect(answer.json.recording_session_id).toEqual(expect.any(String));
    expect((await api.get(id)).json).toMatchObject({ status: "transcribing", mode: "assistant" });
    expect((await api.retry(id)).status).toBe(409);
    await expect
      .poll(async () => (await api.get(id)).json.status, { timeout: 5000 })
      .toBe("success");
    expect((await api.get(id)).json.final_text).toBe("Nouvelle transcription.");
  });

  it.each([
    ["audio past its retention", { age_s: DAY_S + 60, audio_s: 1 }],
    ["no audio at all", { audio_s: 0 }],
  ])("answers 410 AUDIO_EXPIRED for %s, and the record has no audio link", async (_n, spec) => {
    const user = await createUser(env.url);
    const api = history(user);
    const id = await seed(user, spec);
    const answer = await api.retry(id);
    expect(answer.status).toBe(410);
    expect(answer.json.code).toBe("AUDIO_EXPIRED");
    expect((await api.get(id)).json).toMatchObject({ audio_url: null, audio_expires_at: null });
  });

  it("serves the kept frames as a WAV on the signed link only", async () => {
    const user = await createUser(env.url);
    const id = await seed(user, { audio_s: 2 });
    const path = (await history(user).get(id)).json.audio_url as string;
    expect(path).toMatch(/^\/api\/v1\/voice-recognition\/history\/[^/]+\/audio\?expires=\d+&sig=/);
    const audio = await fetchAudio(path);
    expect(audio.status).toBe(200);
    expect(audio.type).toBe("audio/wav");
    const wav = readWav(audio.bytes, {
      sampleRate: 16_000,
      channels: 1,
      bitDepth: 16,
    });
    expect(wav.ok && wav.pcm.length).toBe(2 * 16_000 * 2);

    const url = new URL(path, env.url);
    const sig = url.searchParams.get("sig")!;
    const tampered = [
      path.replace(/sig=./, `sig=${sig[0] === "A" ? "B" : "A"}`),
      path.replace(/expires=(\d+)/, (_m, e: string) => `expires=${Number(e) + 1000}`),
      path.replace(/&sig=.*/, ""),
      path.replace(id, await seed(user, { audio_s: 1 })),
    ];
    for (const bad of tampered) {
      const answer = await fetchAudio(bad);
      expect(answer.status, bad).toBe(403);
    }
  });

  it("checks a link's signature before its expiry", () => {
    const key = deriveAudioLinkKey(Buffer.alloc(32, 7));
    const query = (path: string) => new URL(path, "http://x").searchParams;
    const link = query(signedAudioPath(key, "u:1", "rec", 5000));
    expect(checkAudioLink(key, "u:1", "rec", link, 4999)).toBe("valid");
    expect(checkAudioLink(key, "u:1", "rec", link, 5000)).toBe("expired");
    expect(checkAudioLink(key, "u:2", "rec", link, 0)).toBe("invalid");
    expect(checkAudioLink(deriveAudioLinkKey(Buffer.alloc(32)), "u:1", "rec", link, 0)).toBe(
      "invalid",
    );
  });
});

describe("document links", () => {
  it("links, refuses a second document when asked, and lists a document's recordings", async () => {
    const user = await createUser(env.url);
    const api = history(user);
    const doc = await api.createDocument("Compte rendu");
    const other = await api.createDocument("Autre");
    const id = await seed(user, { final_text: "dicté" });

    expect((await api.link(id, { document_id: doc })).json.document_id).toBe(doc);
    const again = await api.link(id, { document_id: doc, only_if_unlinked: true });
    expect(again.status).toBe(200);
    const refused = await api.link(id, { document_id: other, only_if_unlinked: true });
    expect(refused.status).toBe(409);
    expect(refused.json.code).toBe("CONFLICT");
    const listed = await api.recordings(doc);
    expect(listed.json.records.map((r: { id: string }) => r.id)).toEqual([id]);
    expect((await api.recordings(other)).json.records).toEqual([]);

    expect((await api.link(id, { document_id: other })).json.document_id).toBe(other);
    expect((await api.link(id, { document_id: null })).json.document_id).toBeNull();
    expect((await api.recordings(other)).json.records).toEqual([]);
  });

  it("answers 404 NOT_FOUND for unknown or foreign records and documents, 422 for bad bodies", async () => {
    const user = await createUser(env.url);
    const stranger = await createUser(env.url);
    const api = history(user);
    const doc = await api.createDocument("Mien");
    const foreignDoc = await history(stranger).createDocument("Sien");
    const id = await seed(user);
    const foreignRecord = await seed(stranger);

    const notFound: [string, unknown][] = [
      [foreignRecord, { document_id: doc }],
      ["inconnu", { document_id: doc }],
      ["a/b", { document_id: doc }],
      [id, { document_id: foreignDoc }],
      [id, { document_id: "inconnu" }],
    ];
    for (const [record, body] of notFound) {
      const answer = await api.link(record, body);
      expect({ record, status: answer.status, code: answer.json?.code }).toEqual({
        record,
        status: 404,
        code: "NOT_FOUND",
      });
    }
    expect((await api.recordings(foreignDoc)).status).toBe(404);
    for (const bad of [
      {},
      { document_id: 3 },
      { document_id: "" },
      { document_id: doc, only_if_unlinked: "oui" },
    ]) {
      expect((await api.link(id, bad)).status).toBe(422);
    }
    expect((await api.call("PUT", `${BASE}/history/${id}/document`, "{")).status).toBe(400);
    const huge = JSON.stringify({ document_id: doc, pad: "x".repeat(1024 * 1024) });
    expect((await api.call("PUT", `${BASE}/history/${id}/document`, huge)).status).toBe(413);
  });

  it("unlinks a deleted document's records, which stay in the history", async () => {
    const user = await createUser(env.url);
    const api = history(user);
    const doc = await api.createDocument("Éphémère");
    const id = await seed(user, { document_id: doc });
    expect((await api.recordings(doc)).json.records).toHaveLength(1);
    expect((await api.deleteDocument(doc)).status).toBe(204);
    expect((await api.get(id)).json.document_id).toBeNull();
  });
});

describe("history around the service", () => {
  it("keeps a signed-in dictation as a record with its audio", async () => {
    const user = await createUser(env.url);
    const client = env.track(
      await VoiceClient.open(env.url, { device: "desktop", token: user.access_token }),
    );
    const session = await client.startRecording();
    client.sendAudio(session, 1);
    await client.next("audio_received");
    await env.api.post("/__test/transcripts", { text: "Texte dicté." });
    client.send({ type: "start_transcription", data: { session_id: session } });
    const done = await client.next("transcription_completed");
    const record = (await history(user).get(done.data.dictation_record_id)).json;
    expect(record).toMatchObject({ final_text: "Texte dicté.", recording_session_id: session });
    expect((await fetchAudio(record.audio_url)).status).toBe(200);
  });

  it("names its operations for faults and delays", async () => {
    const user = await createUser(env.url);
    const api = history(user);
    const id = await seed(user);
    const calls: [string, () => Promise<{ status: number }>][] = [
      ["history.list", () => api.list()],
      ["history.get", () => api.get(id)],
      ["history.update", () => api.patch(id, { final_text: "x" })],
      ["history.delete", () => api.remove(id)],
      ["history.retry", () => api.retry(id)],
      ["history.link", () => api.link(id, { document_id: null })],
      ["history.recordings", () => api.recordings("d")],
    ];
    for (const [operation, call] of calls) {
      await env.api.post("/__test/faults", { operation, status: 503, body: { code: "DOWN" } });
      expect({ operation, status: (await call()).status }).toEqual({ operation, status: 503 });
    }
  });

  it("refuses a test record with bad fields", async () => {
    const user = await createUser(env.url);
    const bad = [
      { user_id: "inconnu" },
      { user_id: user.user_id, mode: "autre" },
      { user_id: user.user_id, status: "perdu" },
      { user_id: user.user_id, audio_s: -1 },
    ];
    for (const body of bad) {
      expect([404, 422]).toContain((await env.api.post("/__test/history-records", body)).status);
    }
  });
});
