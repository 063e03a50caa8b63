import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastStore } from "../../shared/ui";
import type { DocumentEditorHandle } from "../editor/document-editor";
import type { DocumentPatch, DocumentRecord } from "../records";
import { AUTOSAVE_DELAY_MS, DocumentSession } from "./document-session";

const record = (over: Partial<DocumentRecord> = {}): DocumentRecord => ({
  id: "d1",
  documentType: "document",
  title: "Compte rendu",
  textContent: "a",
  htmlContent: "<p>a</p>",
  createdAt: "2026-12-16T10:00:00.000Z",
  updatedAt: "2026-12-16T10:00:00.000Z",
  status: "draft" as DocumentRecord["status"],
  ...over,
});

function setup() {
  let html = "<p>a</p>";
  let title = "Compte rendu";
  const editor = {
    getHtml: () => html,
    getPlainText: () => html.replace(/<[^>]+>/g, ""),
    applyHtml: vi.fn((next: string) => {
      html = next;
      // The real editor reports every change, programmatic ones included.
      session.editorChanged(next, next.replace(/<[^>]+>/g, ""));
    }),
  } as unknown as DocumentEditorHandle;
  const saves: DocumentPatch[] = [];
  let answer: (patch: DocumentPatch) => Promise<DocumentRecord> = async (patch) =>
    record({
      htmlContent: patch.htmlContent!,
      updatedAt: `2026-12-16T10:00:0${saves.length}.000Z`,
    });
  const session: DocumentSession = new DocumentSession(
    {
      documentId: "d1",
      editor: () => editor,
      record: () => record(),
      title: () => title,
      setTitle: (value) => (title = value),
      setTitleTyping: () => undefined,
      show: () => undefined,
      update: (_id, patch) => {
        saves.push(patch);
        return answer(patch);
      },
      reviewing: () => false,
    },
    record(),
  );
  const type = (next: string) => {
    html = next;
    session.editorChanged(next, next.replace(/<[^>]+>/g, ""));
  };
  return {
    session,
    editor,
    saves,
    type,
    title: () => title,
    failWith: (error: Error) => (answer = async () => Promise.reject(error)),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  ToastStore.setState({ toasts: [] });
});
afterEach(() => vi.useRealTimers());

describe("DocumentSession autosave", () => {
  it("sends one save with the title and the body typed within 800 ms", async () => {
    const { session, saves, type } = setup();
    session.titleTyped("Bilan");
    await vi.advanceTimersByTimeAsync(500);
    type("<p>ab</p>");
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS - 1);
    expect(saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves).toEqual([{ htmlContent: "<p>ab</p>", textContent: "ab", title: "Bilan" }]);
  });

  it("sends the waiting save at once when the document is left 300 ms after typing", async () => {
    const { session, saves, type } = setup();
    type("<p>abc</p>");
    await vi.advanceTimersByTimeAsync(300);
    await session.dispose();
    expect(saves).toEqual([
      { htmlContent: "<p>abc</p>", textContent: "abc", title: "Compte rendu" },
    ]);
    await vi.advanceTimersByTimeAsync(2 * AUTOSAVE_DELAY_MS);
    expect(saves).toHaveLength(1);
  });

  it("never sends a half-revealed title, even when leaving during the reveal", async () => {
    const { session, saves, type, title } = setup();
    session.revealTitle(
      record({ updatedAt: "2026-12-16T11:00:00.000Z" }),
      "Bilan cardiologique de contrôle après la consultation du matin",
    );
    await vi.advanceTimersByTimeAsync(24 * 3);
    expect(title()).toBe("Bila");
    type("<p>ab</p>");
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    type("<p>abc</p>");
    await session.dispose();
    expect(saves.map((save) => "title" in save)).toEqual([false, false]);
  });

  it("shows one failure toast per run of failures", async () => {
    const { session, type, failWith } = setup();
    failWith(new Error("hors ligne"));
    for (const text of ["<p>x</p>", "<p>xy</p>"]) {
      type(text);
      await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    }
    expect(ToastStore.getState().toasts.map((t) => t.title)).toEqual(["Sauvegarde échouée"]);
    void session;
  });
});

describe("DocumentSession copies from elsewhere", () => {
  it("leaves the editor alone for the echo of its own save", async () => {
    const { session, editor, type } = setup();
    type("<p>mine</p>");
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    // The echo arrives while the save is still in flight.
    session.applyCopy(
      record({ htmlContent: "<p>mine</p>", updatedAt: "2026-12-16T10:00:05.000Z" }),
    );
    expect(editor.applyHtml).not.toHaveBeenCalled();
  });

  it("ignores a copy not later than the last known one", () => {
    const { session, editor } = setup();
    session.applyCopy(record({ htmlContent: "<p>old</p>", updatedAt: "2026-12-16T09:00:00.000Z" }));
    expect(editor.applyHtml).not.toHaveBeenCalled();
  });

  it("shows a newer copy and never saves it again, dropping the waiting save it replaces", async () => {
    const { session, editor, saves, type, title } = setup();
    type("<p>typed</p>");
    session.applyCopy(
      record({
        htmlContent: "<p>theirs</p>",
        title: "Leur titre",
        updatedAt: "2026-12-16T12:00:00.000Z",
      }),
    );
    expect(editor.applyHtml).toHaveBeenCalledWith("<p>theirs</p>", { preserveSelection: true });
    expect(title()).toBe("Leur titre");
    await vi.advanceTimersByTimeAsync(3 * AUTOSAVE_DELAY_MS);
    expect(saves).toEqual([]);
    type("<p>theirs!</p>");
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(saves.map((save) => save.htmlContent)).toEqual(["<p>theirs!</p>"]);
  });
});
