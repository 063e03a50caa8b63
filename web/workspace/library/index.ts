// Templates and text shortcuts: records, the local library, the repositories, the promotion of
// the anonymous stash at sign-in and the list hooks.
export {
  DEFAULT_TEMPLATE_TYPE,
  LOCAL_ID_PREFIX,
  newLocalId,
  shortcutFromWire,
  templateFromWire,
  templateTypeLabel,
  TEMPLATE_DOCUMENT_TYPES,
  type Template,
  type TemplateDocumentType,
  type TemplateInput,
  type TemplatePatch,
  type TemplateWire,
  type TextShortcut,
  type TextShortcutInput,
  type TextShortcutPatch,
  type TextShortcutWire,
} from "./records";
export {
  emptyLocalLibrary,
  isAlreadyInList,
  libraryPromptTexts,
  libraryShortcuts,
  libraryTemplates,
  LOCAL_LIBRARY_VERSION,
  markStashDeclined,
  markStashPromoted,
  mergeByName,
  parseLocalLibrary,
  planStashMerge,
  setLibraryCache,
  type LibraryMergePlan,
  type LocalLibrarySnapshot,
} from "./snapshot";
export {
  LIBRARY_SNAPSHOT_PREFIX,
  LOCAL_LIBRARY_STORAGE_KEY,
  LOCAL_LIBRARY_STORE_FILE,
  localStorageLibraryBackend,
  resolveLibraryBackend,
  storeFileLibraryBackend,
  type LibraryBackend,
} from "./backends";
export { anonymousStorageScope, LocalLibrary, localLibrary } from "./local-library";
export { TemplateApi, TextShortcutApi } from "./api";
export {
  LIBRARY_TEXTS,
  TemplateRepository,
  templateRepository,
  TextShortcutRepository,
  textShortcutRepository,
} from "./repository";
export {
  LibraryPromptStore,
  promoteLocalLibrary,
  useLibraryPromptStore,
  useLocalLibraryPromotion,
  type PromotionResult,
} from "./promotion";
export { LocalLibraryPromoteDialog } from "./promote-dialog";
export { useTemplates, useTextShortcuts, type LibraryListOptions } from "./hooks";
export { libraryAccountStorage } from "./scoped";
export { parseAliases } from "./aliases";
