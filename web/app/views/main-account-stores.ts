import type { AccountStorageStores, ScopedDocument } from "../../account";
import { ActivityStore } from "../../dictation";
import { isDesktopShell } from "../../shared/platform";
import {
  clearRecordCache,
  deleteIndexedDb,
  DocumentStore,
  idbDeleteDocuments,
  idbGetAllDocuments,
  idbPutDocuments,
  libraryAccountStorage,
  localDocumentStore,
  parseLocalDocuments,
  pushLocalDocuments,
  resetDocumentsUnavailable,
  syncPendingDocumentLinks,
  type DocumentRecord,
} from "../../workspace";

const LEGACY_LIBRARY_FILE = "orvane-local-library.json";

// The account's records are the workspace's documents: what it hands back is what it read.
const asRecords = (documents: ScopedDocument[]) => documents as DocumentRecord[];

/** The main window's stores for the account's start-up, which cannot import them. */
export function mainAccountStores(): Partial<AccountStorageStores> {
  return {
    documents: {
      parseList: parseLocalDocuments,
      list: () => localDocumentStore.list(),
      put: (document) => localDocumentStore.put(document as DocumentRecord),
      resetMemory: () => localDocumentStore.resetMemory(),
      readDatabase: idbGetAllDocuments,
      writeDatabase: (name, documents) => idbPutDocuments(name, asRecords(documents)),
      deleteEntries: idbDeleteDocuments,
      deleteDatabase: deleteIndexedDb,
    },
    library: libraryAccountStorage,
    resetViews: () => {
      resetDocumentsUnavailable();
      clearRecordCache();
      DocumentStore.setState({ documents: [], openDocumentId: null });
      ActivityStore.getState().resetForDocument();
    },
    pushLocalDocuments: () => pushLocalDocuments(),
    syncPendingDocumentLinks,
    legacyLibraryFile: async () => {
      if (!isDesktopShell()) return null;
      const { Store } = await import("../../shared/shell-client");
      return Store.load(LEGACY_LIBRARY_FILE);
    },
  };
}
