import { create } from "zustand";
import type { DocumentRecord } from "./records";

export interface DocumentStoreState {
  /** Newest insertions first. */
  documents: DocumentRecord[];
  openDocumentId: string | null;
  replaceList: (list: DocumentRecord[]) => void;
  upsertDocument: (record: DocumentRecord) => void;
  removeDocument: (id: string) => void;
  setOpenDocumentId: (id: string | null) => void;
  documentById: (id: string) => DocumentRecord | undefined;
}

export const DocumentStore = create<DocumentStoreState>()((set, get) => ({
  documents: [],
  openDocumentId: null,
  replaceList: (list) => set({ documents: [...list] }),
  upsertDocument: (record) =>
    set(({ documents }) => {
      const at = documents.findIndex((doc) => doc.id === record.id);
      if (at < 0) return { documents: [record, ...documents] };
      const next = [...documents];
      next[at] = record;
      return { documents: next };
    }),
  removeDocument: (id) =>
    set(({ documents }) => ({ documents: documents.filter((doc) => doc.id !== id) })),
  setOpenDocumentId: (id) => set({ openDocumentId: id }),
  documentById: (id) => get().documents.find((doc) => doc.id === id),
}));

export const useDocumentStore = DocumentStore;
