// The documents' heavy pages, loaded on demand by the router only.
export { DocumentPage } from "./page/document-page";
export { DocumentsPage } from "./page/documents-page";
export { DocumentsLibraryList } from "./page/documents-page";
export { AnonymousDocumentAlert } from "./page/anonymous-document-alert";
export { DiffConfirmBar } from "./page/diff-confirm-bar";
export { DictionaryPage } from "./dictionary/dictionary-page";
export { TemplatesPage } from "./library/templates-page";
export { TextShortcutsPage } from "./library/text-shortcuts-page";
export { TemplateForm } from "./library/template-form";
export { TextShortcutForm } from "./library/text-shortcut-form";
export { TemplateEditor } from "./editor/template-editor";
export { HistoryOverviewPage } from "./history/page/overview-page";
export { HistoryRecordPage } from "./history/page/record-page";
