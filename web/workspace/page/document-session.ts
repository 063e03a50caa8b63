import { toast } from "../../shared/ui";
import type { DocumentEditorHandle } from "../editor/document-editor";
import type { DocumentPatch, DocumentRecord } from "../records";
import { htmlToPlainText } from "../text";
import { typewriterReveal, TYPEWRITER_INTERVAL_MS, type TypewriterReveal } from "./typewriter";

export const AUTOSAVE_DELAY_MS = 800;
export const SAVE_FAILED_TITLE = "Sauvegarde échouée";

export interface AutosaveChanges {
  html?: string;
  text?: string;
  title?: string;
}

export interface DocumentSessionDeps {
  documentId: string;
  editor: () => DocumentEditorHandle | null;
  record: () => DocumentRecord | null;
  /** The title field's current value. */
  title: () => string;
  setTitle: (title: string) => void;
  setTitleTyping: (typing: boolean) => void;
  show: (record: DocumentRecord) => void;
  update: (id: string, patch: DocumentPatch) => Promise<DocumentRecord>;
  reviewing: () => boolean;
}

/**
 * The open document's saving: one autosave waiting at a time, the saves in flight (so that
 * their own echo is recognised), the copies arriving from elsewhere and the title reveal.
 */
export class DocumentSession {
  lastUpdatedAt: string;
  private pendingSaves: { html: string }[] = [];
  private failureNotified = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private waiting: AutosaveChanges | null = null;
  private reveal: { title: string; handle: TypewriterReveal } | null = null;
  /** Set while a copy from elsewhere is being applied: its change report is not ours to save. */
  private applyingCopy = false;

  constructor(
    private readonly deps: DocumentSessionDeps,
    loaded: DocumentRecord,
  ) {
    this.lastUpdatedAt = loaded.updatedAt;
  }

  scheduleAutosave(changes: AutosaveChanges = {}): void {
    this.cancelTimer();
    this.waiting = changes;
    this.timer = setTimeout(() => void this.save(), AUTOSAVE_DELAY_MS);
  }

  /** The editor's change report. */
  editorChanged(html: string, text: string): void {
    if (this.applyingCopy || this.deps.reviewing()) return;
    this.scheduleAutosave({ html, text });
  }

  titleTyped(value: string): void {
    this.stopReveal();
    this.deps.setTitle(value);
    this.scheduleAutosave({ ...(this.waiting ?? {}), title: value });
  }

  /** Sends a waiting autosave now (leaving the page, another document, the window hidden). */
  flush(): Promise<void> {
    if (!this.timer) return Promise.resolve();
    return this.save();
  }

  /** Leaving the document: the waiting save goes first, built before the reveal stops. */
  dispose(): Promise<void> {
    const saved = this.flush();
    this.stopReveal();
    return saved;
  }

  get hasWaitingSave(): boolean {
    return this.timer !== null;
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private buildPatch(changes: AutosaveChanges): DocumentPatch {
    const editor = this.deps.editor();
    const record = this.deps.record();
    const html = changes.html ?? editor?.getHtml() ?? record?.htmlContent ?? "";
    const text = changes.text ?? editor?.getPlainText() ?? htmlToPlainText(html);
    const patch: DocumentPatch = { htmlContent: html, textContent: text };
    if (changes.title !== undefined) patch.title = changes.title;
    else if (!this.reveal) patch.title = this.deps.title();
    return patch;
  }

  private async save(): Promise<void> {
    const changes = this.waiting ?? {};
    this.cancelTimer();
    this.waiting = null;
    const patch = this.buildPatch(changes);
    const entry = { html: patch.htmlContent ?? "" };
    this.pendingSaves.push(entry);
    try {
      const saved = await this.deps.update(this.deps.documentId, patch);
      this.failureNotified = false;
      if (saved.updatedAt > this.lastUpdatedAt) this.lastUpdatedAt = saved.updatedAt;
      this.deps.show(saved);
    } catch {
      if (!this.failureNotified) {
        this.failureNotified = true;
        toast({ title: SAVE_FAILED_TITLE, variant: "destructive" });
      }
    } finally {
      this.pendingSaves = this.pendingSaves.filter((pending) => pending !== entry);
    }
  }

  /**
   * A copy of this document from elsewhere. A later one wins and is shown; it is not saved
   * again, since that could overwrite a still newer version written on another device.
   */
  applyCopy(copy: DocumentRecord): void {
    if (copy.updatedAt <= this.lastUpdatedAt || this.deps.reviewing()) return;
    this.lastUpdatedAt = copy.updatedAt;
    this.deps.show(copy);
    if (!(this.reveal && this.reveal.title === copy.title)) {
      this.stopReveal();
      this.deps.setTitle(copy.title);
    }
    const echo = this.pendingSaves.findIndex((pending) => pending.html === copy.htmlContent);
    if (echo >= 0) {
      this.pendingSaves.splice(echo, 1);
      return;
    }
    const editor = this.deps.editor();
    if (!editor || editor.getHtml() === copy.htmlContent) return;
    this.cancelTimer();
    this.waiting = null;
    this.applyingCopy = true;
    try {
      editor.applyHtml(copy.htmlContent, { preserveSelection: true });
    } finally {
      this.applyingCopy = false;
    }
  }

  /** A generated title, typed into the title field letter by letter. */
  revealTitle(record: DocumentRecord, title: string): void {
    if (record.updatedAt > this.lastUpdatedAt) this.lastUpdatedAt = record.updatedAt;
    this.deps.show(record);
    this.stopReveal();
    this.deps.setTitleTyping(true);
    const handle = typewriterReveal(title, (shown) => this.deps.setTitle(shown), {
      intervalMs: TYPEWRITER_INTERVAL_MS,
    });
    const reveal = { title, handle };
    this.reveal = reveal;
    void handle.finished.then(() => {
      if (this.reveal !== reveal) return;
      this.reveal = null;
      this.deps.setTitleTyping(false);
    });
  }

  private stopReveal(): void {
    const reveal = this.reveal;
    if (!reveal) return;
    this.reveal = null;
    reveal.handle.stop();
    this.deps.setTitleTyping(false);
  }
}
