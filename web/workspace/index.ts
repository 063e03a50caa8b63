// The account's documents: records and their service form, the local store of each account
// scope, the repository that chooses between the service and that store, the push after
// sign-in, the in-memory list of the UI, the error texts and the hooks.
export {
  byUpdatedAtDescending,
  documentFromWire,
  documentRequestBody,
  documentsFromWireList,
  DOCUMENT_TYPE,
  newDocumentId,
  newLocalDocument,
  normalizeLocalDocument,
  parseLocalDocuments,
  pushRequestBody,
  type DocumentFilter,
  type DocumentInput,
  type DocumentPatch,
  type DocumentRecord,
  type DocumentRequestBody,
  type DocumentStatus,
  type DocumentWire,
} from "./records";
export {
  documentPreview,
  EMPTY_DOCUMENT_HTML,
  escapeHtml,
  htmlToPlainText,
  isDocumentEmpty,
  isUntitled,
  modeToRecordKind,
  needsGeneratedTitle,
  normalizeTitle,
  occupancySlotForMode,
  plainTextToHtml,
  htmlBlocksToText,
  toEditorHtml,
  UNTITLED_TITLE,
  type DocumentRecordKind,
  type OccupancySlot,
} from "./text";
export { isDraftDocument } from "./drafts";
export {
  deleteIndexedDb,
  DOCUMENTS_DB_NAME,
  DOCUMENTS_STORAGE_KEY,
  idbDeleteDocuments,
  idbGetAllDocuments,
  idbGetAllRaw,
  idbPutDocuments,
  LocalDocumentStore,
  localDocumentStore,
  openDocumentsDb,
  purgeLocalDocuments,
  scopedDocumentsDbName,
} from "./local-store";
export {
  DocumentRepository,
  documentRepository,
  isEndpointMissing,
  pushLocalDocuments,
  resetDocumentsUnavailable,
  type PushResult,
} from "./repository";
export { DocumentStore, useDocumentStore, type DocumentStoreState } from "./document-store";
export { documentErrorMessage, isDocumentSessionError } from "./errors";
export { DOCUMENT_SERVER_UNREACHABLE, DOCUMENT_SESSION_EXPIRED, DOCUMENT_TEXTS } from "./texts";
export {
  createEmptyDocument,
  useCreateDocument,
  useDocumentMutations,
  useDocuments,
  type CreateDocumentOptions,
  type DocumentsView,
} from "./hooks";
export {
  publishLocalEvent,
  setLocalEventPublisher,
  type LocalActivity,
  type LocalEvent,
  type LocalEventPublisher,
} from "./local-events";
// History records and their document links.
export { isRecordKind, RECORD_KINDS, type RecordKind } from "./history/kinds";
export {
  AUDIO_RETENTION_MS,
  resolveAudioUrl,
  toHistoryEntry,
  type HistoryEntry,
  type HistoryEntryWire,
  type HistoryPage,
  type HistoryQuery,
  type RetryResult,
  type SourceDevice,
} from "./history/records";
export { HistoryClient, INVALID_RECORD_ANSWER } from "./history/client";
export {
  audioExpiryLabel,
  audioExpiryOf,
  formatPlayerTime,
  formatPlayerTimes,
  hasKeptAudio,
  isAudioAvailable,
} from "./history/audio";
export {
  clearRecordCache,
  fetchRecordOnce,
  invalidateRecordCache,
  onRecordInvalidated,
} from "./history/record-cache";
export {
  HISTORY_TEXTS,
  useDeleteHistoryRecords,
  useHistoryList,
  useHistoryRecord,
  type HistoryListView,
  type HistoryRecordView,
} from "./history/hooks";
export {
  formatHistoryDate,
  historyPreview,
  RECORD_KIND_LABELS,
  RECORD_TEXT_LABELS,
  SOURCE_DEVICE_LABELS,
  waveformBars,
} from "./history/labels";
export {
  clearDocumentLinks,
  DOCUMENT_LINK_KEYS,
  DOCUMENT_LINKS_KEY,
  DOCUMENT_LINKS_MIGRATED_KEY,
  DOCUMENT_LINKS_PENDING_KEY,
  documentLinkOf,
  historyIdOfActivity,
  linksOfDocument,
  readDocumentLinks,
  readPendingLinks,
  type DocumentActivityLink,
} from "./history/link-store";
export {
  historyClient,
  isDefinitiveLinkFailure,
  linkRecordToDocument,
  refreshDocumentLinks,
  syncPendingDocumentLinks,
  unlinkDeletedDocument,
} from "./history/links";
export {
  ASSISTANT_EDIT_HEADER,
  formatAssistantEditSummary,
  isEffectiveEdit,
  parseAssistantEditSummary,
  type AppliedEdit,
  type ParsedEditSummary,
} from "./history/edit-summary";
export {
  diffWords,
  DIFF_TOKEN_LIMIT,
  type DiffKind,
  type DiffOptions,
  type DiffSegment,
} from "./editor/diff-words";
export { acceptDiffHtml, rejectDiffHtml, renderDiffHtml } from "./editor/diff-html";
export {
  locateEdit,
  normalizeForMatch,
  type EditInput,
  type NormalizedText,
  type TextSpan,
} from "./editor/locate-edit";
export {
  copyRichText,
  COPY_TEXTS,
  type RichClipboard,
  type RichClipboardPlatform,
} from "./editor/copy-rich-text";
export { typewriterReveal, TYPEWRITER_INTERVAL_MS, type TypewriterReveal } from "./page/typewriter";
export {
  historyErrorText,
  NETWORK_FAILURE_TEXT,
  SERVICE_UNAVAILABLE_TEXT,
  SESSION_INVALID_TEXT,
  ACCOUNT_REQUIRED_TEXT,
  isAccountRequired,
} from "./history/error-text";
// The history's views that the dictation's panels and the history pages share.
export {
  copiedCount,
  hasNextPage,
  HISTORY_PAGE_SIZE,
  HISTORY_VIEW_TEXTS,
  pageRangeText,
  previousOffset,
  RECENT_ACTIVITY_LIMIT,
  removedMany,
  removeManyText,
} from "./history/views/texts";
export {
  HistoryAudioPlayer,
  RecordStatusBadge,
  type HistoryAudioPlayerProps,
} from "./history/views/audio-player";
export {
  DocumentLinkLine,
  HistoryEntryList,
  recordText,
  type HistoryEntryListProps,
  type ResolvedDocument,
} from "./history/views/entry-list";
export {
  entryListActions,
  HistoryLoadFailure,
  SelectionButtons,
  selectionText,
  useHistoryActions,
  type HistoryActions,
} from "./history/views/actions";
export { RecordRetryPanel, type RecordRetryPanelProps } from "./history/views/retry-panel";
export { copySelectionAsPlainText } from "./history/views/copy-selection";
export { useMinuteClock } from "./history/views/clock";
// The account's dictionary on the service; its page is in pages.ts.
export {
  CorrectionApi,
  correctionApi,
  VocabularyApi,
  vocabularyApi,
  type CorrectionEntry,
  type CorrectionInput,
  type VocabularyInput,
  type VocabularyTerm,
} from "./dictionary/api";
export { dictionaryErrorText, useCorrections, useVocabulary } from "./dictionary/hooks";
export { DICTIONARY_TEXTS, DICTIONARY_UNAVAILABLE_TEXT } from "./dictionary/texts";
// Templates and text shortcuts (the local library).
export * from "./library";
