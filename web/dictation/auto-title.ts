import { apiFetch } from "../account";
import {
  documentRepository,
  isUntitled,
  needsGeneratedTitle,
  UNTITLED_TITLE,
  type DocumentRecord,
} from "../workspace";
import type { LiveTextPhase } from "./activity";

export const MISSING_CHAT_ID = "Réponse chat : identifiant manquant";

/** A document's state when it received text. */
export interface TitleRequest {
  documentId: string;
  title: string;
  bodyText: string;
  phase: LiveTextPhase | "append" | "fill";
}

/** A generated title of a document, once stored. */
export interface GeneratedTitle {
  documentId: string;
  title: string;
  document?: DocumentRecord;
}

const answerData = (answer: unknown): Record<string, unknown> => {
  const outer =
    typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  const data = outer.data;
  return typeof data === "object" && data !== null && !Array.isArray(data)
    ? (data as Record<string, unknown>)
    : outer;
};

/** A title for a text, from the service's chat: one conversation per title. */
export async function generateTitleFromBody(
  text: string,
  fetcher: typeof apiFetch = apiFetch,
): Promise<string> {
  const body = text.replace(/\u00A0/g, " ").trim();
  if (!body) return "";
  const chat = answerData(await fetcher("/api/v1/chat", { method: "POST", body: { title: null } }));
  const id = chat.id;
  if ((typeof id !== "string" && typeof id !== "number") || id === "") {
    throw new Error(MISSING_CHAT_ID);
  }
  const at = `/api/v1/chat/${encodeURIComponent(String(id))}`;
  await fetcher(`${at}/messages`, {
    method: "POST",
    body: { content: body, attachment_ids: [] },
  });
  const title = answerData(await fetcher(`${at}/generate-title`, { method: "POST" })).title;
  return typeof title === "string" ? title.trim() : "";
}

export interface TitlerDeps {
  generate: (text: string) => Promise<string>;
  documents: {
    get: (id: string) => Promise<DocumentRecord>;
    update: (id: string, patch: { title: string }) => Promise<DocumentRecord>;
  };
}

/** Titles each untitled document once per page, from its first text. */
export class AutoTitler {
  private readonly handled = new Set<string>();
  private readonly running = new Map<string, Promise<string | null>>();
  private readonly listeners = new Set<(event: GeneratedTitle) => void>();

  constructor(private readonly deps: TitlerDeps) {}

  onTitle(listener: (event: GeneratedTitle) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  onFirstBodyText(request: TitleRequest): Promise<string | null> {
    const running = this.running.get(request.documentId);
    if (running) return running;
    if (request.phase === "partial") return Promise.resolve(null);
    if (!needsGeneratedTitle(request.title, request.bodyText)) return Promise.resolve(null);
    if (this.handled.has(request.documentId)) return Promise.resolve(null);
    this.handled.add(request.documentId);
    const run = this.title(request)
      .catch(() => null)
      .finally(() => this.running.delete(request.documentId));
    this.running.set(request.documentId, run);
    return run;
  }

  private async title(request: TitleRequest): Promise<string | null> {
    const title = (await this.deps.generate(request.bodyText)).trim();
    if (!title || title === UNTITLED_TITLE) return null;
    // The user may have named the document meanwhile: that name stays.
    const current = await this.deps.documents.get(request.documentId);
    if (!isUntitled(current.title)) return null;
    const document = await this.deps.documents.update(request.documentId, { title });
    for (const listener of [...this.listeners]) {
      listener({ documentId: request.documentId, title, document });
    }
    return title;
  }
}

let titler: AutoTitler | null = null;

/** The page's single titler. */
export function getAutoTitler(): AutoTitler {
  titler ??= new AutoTitler({
    generate: (text) => generateTitleFromBody(text),
    documents: documentRepository,
  });
  return titler;
}

/** Hands a document's state to the titler; nothing waits for it. */
export function requestAutoTitle(request: TitleRequest): void {
  void getAutoTitler().onFirstBodyText(request);
}

export function onGeneratedTitle(listener: (event: GeneratedTitle) => void): () => void {
  return getAutoTitler().onTitle(listener);
}
