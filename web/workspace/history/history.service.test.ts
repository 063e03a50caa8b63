import { renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { apiFetch, currentStorageScope, ensureAnonymousSession } from "../../account";
import {
  apiFailure,
  freshAccount,
  signedIn,
  testService,
  type TestUser,
} from "../../account/testing";
import { useHistoryRecord } from "./hooks";
import { documentLinkOf, linksOfDocument, readPendingLinks } from "./link-store";
import {
  historyClient,
  linkRecordToDocument,
  refreshDocumentLinks,
  unlinkDeletedDocument,
} from "./links";
import { clearRecordCache, onRecordInvalidated } from "./record-cache";

beforeEach(async () => {
  await freshAccount();
  clearRecordCache();
});

const seed = (user: TestUser, spec: Record<string, unknown> = {}) =>
  testService.historyRecord({ user_id: user.user_id, ...spec });

async function createDocument(title: string): Promise<string> {
  const doc = await apiFetch<{ id: string }>("/api/v1/documents", {
    method: "POST",
    body: { title, text_content: "" },
  });
  return doc!.id;
}

describe("history client against the service", () => {
  it("lists with the query's parameters and reads the page", async () => {
    const user = await signedIn();
    await seed(user, { final_text: "Genou gauche", age_s: 120 });
    const assisted = await seed(user, {
      mode: "assistant",
      final_text: "Épaule droite",
      audio_s: 1,
    });
    const page = await historyClient.list({ search: "  épaule ", limit: 10, offset: 0 });
    expect(page).toMatchObject({ total: 1, limit: 10, offset: 0 });
    const [entry] = page.records;
    expect(entry).toMatchObject({ id: assisted, mode: "assistant", status: "success" });
    expect(entry!.audioUrl!.startsWith(`${testService.url()}/api/v1/voice-recognition/`)).toBe(
      true,
    );
    const audio = await fetch(entry!.audioUrl!);
    expect([audio.status, audio.headers.get("content-type")]).toEqual([200, "audio/wav"]);
    expect((await historyClient.list({ mode: "voice_dictation" })).total).toBe(1);
    expect((await historyClient.list({ limit: 1, offset: 1 })).records).toHaveLength(1);
  });

  it("updates, retries and deletes; expired audio is a 410 AUDIO_EXPIRED", async () => {
    const user = await signedIn();
    const id = await seed(user, { final_text: "avant", audio_s: 1, status: "failed" });
    let invalidated = 0;
    const stop = onRecordInvalidated(id, () => invalidated++);
    const updated = await historyClient.update(id, { finalText: "après", mode: "assistant" });
    expect(updated).toMatchObject({ id, finalText: "après", mode: "assistant" });
    expect(invalidated).toBe(1);

    const retry = await historyClient.retry(id);
    expect(retry).toMatchObject({ id, status: "transcribing" });
    expect(retry.recordingSessionId).not.toBe("");
    await waitFor(async () => expect((await historyClient.get(id)).status).toBe("success"));

    const expired = await seed(user, { age_s: 25 * 3600, audio_s: 1 });
    const gone = await apiFailure(historyClient.retry(expired));
    expect(gone.status).toBe(410);
    expect(JSON.parse(gone.message).code).toBe("AUDIO_EXPIRED");
    expect((await historyClient.get(expired)).audioUrl).toBeNull();

    expect(await historyClient.deleteMany([])).toBe(0);
    expect(await historyClient.deleteMany([id, expired, "inconnu"])).toBe(2);
    expect(invalidated).toBe(2);
    stop();
    expect((await apiFailure(historyClient.get(id))).status).toBe(404);
  });

  it("is refused to an anonymous session with 403 ACCOUNT_REQUIRED", async () => {
    await ensureAnonymousSession();
    const refused = await apiFailure(historyClient.list());
    expect([refused.status, JSON.parse(refused.message).code]).toEqual([403, "ACCOUNT_REQUIRED"]);
  });

  it("reads a record once for two views within 60 s", async () => {
    const user = await signedIn();
    const id = await seed(user, { final_text: "partagé" });
    await testService.reset();
    const first = renderHook(() => useHistoryRecord(id));
    const second = renderHook(() => useHistoryRecord(id));
    await waitFor(() => expect(first.result.current.entry?.finalText).toBe("partagé"));
    await waitFor(() => expect(second.result.current.entry?.finalText).toBe("partagé"));
    const third = renderHook(() => useHistoryRecord("inconnu"));
    await waitFor(() => expect(third.result.current.errorStatus).toBe(404));
    expect((await testService.requests("history.get")).length).toBe(2);
  });
});

describe("document links against the service", () => {
  it("sends a link, lists the document's recordings and drops a refused link", async () => {
    const user = await signedIn();
    const doc = await createDocument("Compte rendu");
    const other = await createDocument("Autre");
    const id = await seed(user, { final_text: "dicté" });
    await linkRecordToDocument(id, {
      documentId: doc,
      documentTitle: "",
      kind: "voice_dictation",
      summary: "dicté",
    });
    expect(readPendingLinks(currentStorageScope())).toEqual([]);
    const listed = await historyClient.listDocumentRecordings(doc);
    expect(listed.map((r) => r.id)).toEqual([id]);

    // Linked to `doc` on the service already: another document is refused for good.
    await linkRecordToDocument(id, {
      documentId: other,
      documentTitle: "",
      kind: "voice_dictation",
      summary: "dicté",
    });
    expect(documentLinkOf(id)).toBeNull();
    expect(readPendingLinks(currentStorageScope())).toEqual([]);

    expect(await refreshDocumentLinks(doc)).toBe(true);
    expect(linksOfDocument(doc).map((l) => [l.historyId, l.summary])).toEqual([[id, "dicté"]]);
    expect((await historyClient.get(id)).documentId).toBe(doc);

    await unlinkDeletedDocument(doc);
    expect(linksOfDocument(doc)).toEqual([]);
    expect(await historyClient.listDocumentRecordings(doc)).toEqual([]);
  });

  it("keeps a link pending while the service fails, and sends it at the next send", async () => {
    const user = await signedIn();
    const doc = await createDocument("Compte rendu");
    const id = await seed(user);
    await testService.fail("history.link", 503, { code: "DOWN" });
    const link = {
      documentId: doc,
      documentTitle: "",
      kind: "voice_dictation" as const,
      summary: "",
    };
    await linkRecordToDocument(id, link);
    expect(readPendingLinks(currentStorageScope())).toEqual([id]);
    expect(await refreshDocumentLinks(doc)).toBe(true);
    expect(readPendingLinks(currentStorageScope())).toEqual([]);
    expect((await historyClient.get(id)).documentId).toBe(doc);
  });
});
