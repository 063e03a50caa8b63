import { ApiError, apiFetch, AuthStore } from "../account";
import { publishLocalEvent } from "./local-events";
import { localDocumentStore, type LocalDocumentStore } from "./local-store";
import {
  documentFromWire,
  documentRequestBody,
  documentsFromWireList,
  DOCUMENT_TYPE,
  matchesSearch,
  newDocumentId,
  pushRequestBody,
  type DocumentFilter,
  type DocumentInput,
  type DocumentPatch,
  type DocumentRecord,
} from "./records";
import { EMPTY_DOCUMENT_HTML, htmlToPlainText, normalizeTitle } from "./text";
import { DOCUMENT_TEXTS } from "./texts";

const COLLECTION = "/api/v1/documents";
const itemPath = (id: string) => `${COLLECTION}/${encodeURIComponent(id)}`;

/** The service has no documents endpoint at all (it is not this document that is missing). */
export function isEndpointMissing(status: number): boolean {
  return status === 404 || status === 405 || status === 501;
}

const missingEndpoint = (error: unknown) =>
  error instanceof ApiError && isEndpointMissing(error.status);

/** On a document's own address a 404 means that document is gone, not the endpoint. */
const missingOnItem = (error: unknown) =>
  error instanceof ApiError && (error.status === 405 || error.status === 501);

const isGone = (error: unknown) => error instanceof ApiError && error.status === 404;

const notFound = () => new ApiError(404, DOCUMENT_TEXTS.notFound);

let documentsUnavailable = false;

export function resetDocumentsUnavailable(): void {
  documentsUnavailable = false;
}

const isAnonymous = () => !AuthStore.getState().isAuthenticated;

/** Server copies for a signed-in account, the local store otherwise or once the service has none. */
export class DocumentRepository {
  constructor(readonly local: LocalDocumentStore) {}

  isAnonymous(): boolean {
    return isAnonymous();
  }

  useLocal(): boolean {
    return isAnonymous() || documentsUnavailable;
  }

  markUnavailable(): void {
    documentsUnavailable = true;
  }

  async create(input: DocumentInput): Promise<DocumentRecord> {
    if (this.useLocal()) return this.local.create(input);
    try {
      const answer = await apiFetch(COLLECTION, {
        method: "POST",
        body: documentRequestBody(input),
      });
      const record = documentFromWire(answer);
      publishLocalEvent({ type: "document.created", document: record });
      return record;
    } catch (error) {
      if (missingEndpoint(error)) {
        this.markUnavailable();
        return this.local.create(input);
      }
      const unreachable =
        error instanceof TypeError || (error instanceof ApiError && error.status >= 500);
      if (unreachable && isAnonymous()) return this.local.create(input);
      throw error;
    }
  }

  async list(filter: DocumentFilter = {}, signal?: AbortSignal): Promise<DocumentRecord[]> {
    const localList = () => this.local.list({ ...filter, documentType: DOCUMENT_TYPE });
    if (this.useLocal()) return localList();
    const query = new URLSearchParams({ document_type: DOCUMENT_TYPE });
    const search = filter.search?.trim();
    if (search) query.set("search", search);
    try {
      const answer = await apiFetch(`${COLLECTION}?${query.toString()}`, { signal });
      return documentsFromWireList(answer).filter((doc) => matchesSearch(doc, search));
    } catch (error) {
      if (!missingEndpoint(error)) throw error;
      this.markUnavailable();
      return localList();
    }
  }

  async get(id: string, signal?: AbortSignal): Promise<DocumentRecord> {
    if (this.useLocal()) {
      const record = await this.local.get(id);
      if (!record) throw notFound();
      return record;
    }
    try {
      return documentFromWire(await apiFetch(itemPath(id), { signal }));
    } catch (error) {
      throw isGone(error) ? notFound() : error;
    }
  }

  async update(id: string, patch: DocumentPatch): Promise<DocumentRecord> {
    if (this.useLocal()) return this.local.update(id, patch);
    // A field the patch lacks is taken from the stored copy, never from a default: when that
    // copy cannot be read, the update fails with the reason.
    const current =
      patch.title === undefined || patch.htmlContent === undefined ? await this.get(id) : null;
    try {
      const htmlContent = patch.htmlContent ?? current?.htmlContent ?? EMPTY_DOCUMENT_HTML;
      const answer = await apiFetch(itemPath(id), {
        method: "PUT",
        body: documentRequestBody({
          title: normalizeTitle(patch.title ?? current?.title),
          textContent: patch.textContent ?? htmlToPlainText(htmlContent),
          htmlContent,
        }),
      });
      const record = documentFromWire(answer);
      publishLocalEvent({ type: "document.updated", document: record });
      return record;
    } catch (error) {
      if (isGone(error)) throw notFound();
      if (!missingOnItem(error)) throw error;
      this.markUnavailable();
      return this.local.update(id, patch);
    }
  }

  async delete(id: string): Promise<void> {
    if (this.useLocal()) return this.local.delete(id);
    try {
      await apiFetch(itemPath(id), { method: "DELETE" });
    } catch (error) {
      if (missingOnItem(error)) {
        this.markUnavailable();
        return this.local.delete(id);
      }
      // Already gone: what was asked for is done.
      if (!isGone(error)) throw error;
    }
    publishLocalEvent({ type: "document.deleted", documentId: id });
  }
}

export const documentRepository = new DocumentRepository(localDocumentStore);

export interface PushResult {
  pushed: number;
  kept: number;
}

const isLater = (a: string, b: string) => {
  const [ta, tb] = [Date.parse(a), Date.parse(b)];
  return Number.isNaN(ta) || Number.isNaN(tb) ? a > b : ta > tb;
};

/**
 * Sends the scope's local documents to the signed-in account and deletes each local copy the
 * service took. A server copy changed later than the local one is kept: the local copy then
 * goes up under a new id.
 */
export async function pushLocalDocuments(
  store: LocalDocumentStore = localDocumentStore,
): Promise<PushResult> {
  const { authReady, isAuthenticated } = AuthStore.getState();
  if (!authReady || !isAuthenticated || documentsUnavailable) return { pushed: 0, kept: 0 };
  const documents = await store.list();
  let pushed = 0;
  for (const record of documents) {
    try {
      await pushOne(record);
    } catch (error) {
      if (missingEndpoint(error)) {
        documentsUnavailable = true;
        break;
      }
      continue;
    }
    await store.delete(record.id);
    pushed += 1;
  }
  return { pushed, kept: documents.length - pushed };
}

/** A 404 on a document's own address during a push: that document, not the endpoint. */
class ItemGoneError extends Error {}

async function pushOne(record: DocumentRecord): Promise<void> {
  const body = pushRequestBody(record);
  try {
    await apiFetch(COLLECTION, { method: "POST", body });
    return;
  } catch (error) {
    if (!(error instanceof ApiError) || error.status !== 409) throw error;
  }
  const server = await apiFetch(itemPath(record.id)).catch((error: unknown) => {
    throw isGone(error) ? new ItemGoneError(DOCUMENT_TEXTS.notFound) : error;
  });
  const serverCopy = documentFromWire(server);
  if (isLater(serverCopy.updatedAt, record.updatedAt)) {
    await apiFetch(COLLECTION, { method: "POST", body: { ...body, id: newDocumentId() } });
    return;
  }
  await apiFetch(itemPath(record.id), { method: "PUT", body }).catch((error: unknown) => {
    throw isGone(error) ? new ItemGoneError(DOCUMENT_TEXTS.notFound) : error;
  });
}
