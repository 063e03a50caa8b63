import type { Editor } from "@tiptap/core";
import type { Node as PmNode } from "@tiptap/pm/model";
import { TextSelection } from "@tiptap/pm/state";
import { EditorContent, useEditor } from "@tiptap/react";
import {
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  type ReactNode,
  type Ref,
} from "react";
import {
  EMPTY_DOCUMENT_HTML,
  escapeHtml,
  htmlToPlainText,
  isDocumentEmpty,
  plainTextToHtml,
} from "../text";
import { acceptDiffHtml, rejectDiffHtml } from "./diff-html";
import { EditorToolbar } from "./editor-toolbar";
import { EDITOR_TEXTS, editorExtensions } from "./extensions";

export interface DocumentEditorHandle {
  getEditor: () => Editor | null;
  insertAtCaret: (text: string) => void;
  append: (text: string) => void;
  setLivePartial: (text: string | null) => void;
  getPlainText: () => string;
  getHtml: () => string;
  isEmpty: () => boolean;
  applyHtml: (html: string, options?: { preserveSelection?: boolean }) => void;
  applyPlainText: (text: string) => void;
  commitDiffs: () => void;
  rejectDiffs: () => void;
  undo: () => void;
}

export interface DocumentEditorProps {
  initialHtml: string;
  onChange?: (html: string, text: string) => void;
  placeholder?: string;
  editable?: boolean;
  compact?: boolean;
  titleSlot?: ReactNode;
  ariaLabel?: string;
  ref?: Ref<DocumentEditorHandle>;
}

const inlineHtml = (text: string) => escapeHtml(text).replace(/\n/g, "<br>");

/** Where a position of the old content lands once only the differing middle was replaced. */
export function mapPositionAcross(oldDoc: PmNode, newDoc: PmNode, p: number): number {
  const size = newDoc.content.size;
  const clamp = (value: number) => Math.max(0, Math.min(size, value));
  const d = oldDoc.content.findDiffStart(newDoc.content);
  if (d === null || d === undefined) return clamp(p);
  const end = oldDoc.content.findDiffEnd(newDoc.content);
  let a = end?.a ?? d;
  let b = end?.b ?? d;
  const overlap = d - Math.min(a, b);
  if (overlap > 0) {
    a += overlap;
    b += overlap;
  }
  if (p <= d) return clamp(p);
  if (p >= a) return clamp(p + (b - a));
  return clamp(b);
}

export function DocumentEditor({
  initialHtml,
  onChange,
  placeholder,
  editable = true,
  compact = false,
  titleSlot,
  ariaLabel = EDITOR_TEXTS.label,
  ref,
}: DocumentEditorProps) {
  const changeRef = useRef(onChange);
  const liveRange = useRef<{ from: number; to: number } | null>(null);
  const initialRef = useRef(initialHtml);
  useLayoutEffect(() => {
    changeRef.current = onChange;
    initialRef.current = initialHtml;
  });

  const editor = useEditor({
    extensions: editorExtensions({
      placeholder:
        placeholder ?? (compact ? EDITOR_TEXTS.placeholderCompact : EDITOR_TEXTS.placeholder),
    }),
    content: initialHtml || EMPTY_DOCUMENT_HTML,
    editable,
    editorProps: {
      attributes: {
        class: "orvane-doc-content",
        role: "textbox",
        "aria-multiline": "true",
        "aria-label": ariaLabel,
      },
    },
    onUpdate: ({ editor: e }) => changeRef.current?.(e.getHTML(), e.getText()),
  });

  useEffect(() => {
    editor?.setEditable(editable);
  }, [editor, editable]);

  useImperativeHandle(ref, (): DocumentEditorHandle => {
    const replace = (html: string, preserveSelection = false) => {
      liveRange.current = null;
      if (!editor) return;
      const before = editor.state;
      editor.commands.setContent(html || EMPTY_DOCUMENT_HTML, { emitUpdate: true });
      if (!preserveSelection) return;
      const after = editor.state.doc;
      const from = mapPositionAcross(before.doc, after, before.selection.from);
      const to = mapPositionAcross(before.doc, after, before.selection.to);
      const selection = TextSelection.between(after.resolve(from), after.resolve(to));
      editor.view.dispatch(editor.state.tr.setSelection(selection).setMeta("addToHistory", false));
    };
    return {
      getEditor: () => editor,
      insertAtCaret: (text) => {
        if (!editor || !text) return;
        liveRange.current = null;
        editor.chain().focus().insertContent(inlineHtml(text)).run();
      },
      append: (text) => {
        if (!editor || !text) return;
        liveRange.current = null;
        editor.chain().focus("end").insertContent(inlineHtml(text)).run();
      },
      setLivePartial: (text) => {
        if (!editor) return;
        const range = liveRange.current;
        if (!text) {
          if (range) editor.chain().focus().deleteRange(range).run();
          liveRange.current = null;
          return;
        }
        const html = `<span class="live-partial">${escapeHtml(text)}</span>`;
        if (range) {
          editor.chain().deleteRange(range).insertContentAt(range.from, html).run();
          liveRange.current = { from: range.from, to: range.from + text.length };
          return;
        }
        const start = editor.state.selection.from;
        editor.chain().insertContent(html).run();
        liveRange.current = { from: start, to: editor.state.selection.from };
      },
      getPlainText: () => (editor ? editor.getText() : htmlToPlainText(initialRef.current)),
      getHtml: () => (editor ? editor.getHTML() : EMPTY_DOCUMENT_HTML),
      isEmpty: () =>
        editor
          ? isDocumentEmpty(editor.getHTML(), editor.getText())
          : isDocumentEmpty(initialRef.current),
      applyHtml: (html, options) => replace(html, options?.preserveSelection ?? false),
      applyPlainText: (text) => replace(plainTextToHtml(text)),
      commitDiffs: () => editor && replace(acceptDiffHtml(editor.getHTML())),
      rejectDiffs: () => editor && replace(rejectDiffHtml(editor.getHTML())),
      undo: () => {
        editor?.chain().focus().undo().run();
      },
    };
  }, [editor]);

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      {editor ? <EditorToolbar editor={editor} compact={compact} /> : null}
      <div className="min-h-0 flex-1 overflow-y-auto bg-card text-card-foreground">
        <div className={compact ? "px-phi-4 py-phi-4" : "mx-auto max-w-3xl px-phi-6 py-phi-6"}>
          {titleSlot}
          <EditorContent editor={editor} />
        </div>
      </div>
    </div>
  );
}
