import type { Editor } from "@tiptap/core";
import { EditorContent, useEditor, useEditorState } from "@tiptap/react";
import { useEffect, useLayoutEffect, useRef } from "react";
import { cn, Icon } from "../../shared/ui";
import { baseEditorExtensions } from "./extensions";
import { variableHighlight } from "./variable-highlight";

export const TEMPLATE_EDITOR_PLACEHOLDER = "Rédigez la trame du modèle…";

export interface TemplateEditorProps {
  initialHtml: string;
  onChange: (html: string) => void;
  onEditorReady?: (editor: Editor | null) => void;
  placeholder?: string;
}

interface Tool {
  key: string;
  label: string;
  icon: string;
  badge?: string;
  active: (e: Editor) => boolean;
  run: (e: Editor) => void;
}

const heading = (level: 1 | 2 | 3): Tool => ({
  key: `h${level}`,
  label: `Titre ${level}`,
  icon: "fa-solid fa-heading",
  badge: String(level),
  active: (e) => e.isActive("heading", { level }),
  run: (e) => e.chain().focus().toggleHeading({ level }).run(),
});

const align = (key: "left" | "center" | "right", label: string, icon: string): Tool => ({
  key: `align-${key}`,
  label,
  icon,
  active: (e) => e.isActive({ textAlign: key }),
  run: (e) => e.chain().focus().setTextAlign(key).run(),
});

const GROUPS: Tool[][] = [
  [
    {
      key: "bold",
      label: "Gras",
      icon: "fa-solid fa-bold",
      active: (e) => e.isActive("bold"),
      run: (e) => e.chain().focus().toggleBold().run(),
    },
    {
      key: "italic",
      label: "Italique",
      icon: "fa-solid fa-italic",
      active: (e) => e.isActive("italic"),
      run: (e) => e.chain().focus().toggleItalic().run(),
    },
    {
      key: "underline",
      label: "Souligné",
      icon: "fa-solid fa-underline",
      active: (e) => e.isActive("underline"),
      run: (e) => e.chain().focus().toggleUnderline().run(),
    },
  ],
  [heading(1), heading(2), heading(3)],
  [
    {
      key: "bullet",
      label: "Liste à puces",
      icon: "fa-solid fa-list-ul",
      active: (e) => e.isActive("bulletList"),
      run: (e) => e.chain().focus().toggleBulletList().run(),
    },
    {
      key: "ordered",
      label: "Liste numérotée",
      icon: "fa-solid fa-list-ol",
      active: (e) => e.isActive("orderedList"),
      run: (e) => e.chain().focus().toggleOrderedList().run(),
    },
    {
      key: "quote",
      label: "Citation",
      icon: "fa-solid fa-quote-left",
      active: (e) => e.isActive("blockquote"),
      run: (e) => e.chain().focus().toggleBlockquote().run(),
    },
  ],
  [
    align("left", "Aligner à gauche", "fa-solid fa-align-left"),
    align("center", "Centrer", "fa-solid fa-align-center"),
    align("right", "Aligner à droite", "fa-solid fa-align-right"),
  ],
];

function TemplateToolbar({ editor }: { editor: Editor }) {
  const active = useEditorState({
    editor,
    selector: ({ editor: e }) =>
      Object.fromEntries(GROUPS.flat().map((tool) => [tool.key, tool.active(e)])),
  });
  return (
    <div
      role="toolbar"
      aria-label="Mise en forme"
      className="flex flex-wrap items-center gap-1 border-b border-border px-2 py-1"
    >
      {GROUPS.map((group, at) => (
        <div key={at} className="flex items-center gap-1">
          {at > 0 ? <span role="separator" className="mx-1 h-5 w-px bg-border" /> : null}
          {group.map((tool) => (
            <button
              key={tool.key}
              type="button"
              aria-label={tool.label}
              title={tool.label}
              aria-pressed={active[tool.key] ?? false}
              // The press must not take the focus from the text being formatted.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => tool.run(editor)}
              className={cn(
                "relative inline-flex h-8 w-8 items-center justify-center rounded-phi-md text-sm hover:bg-secondary",
                active[tool.key] ? "bg-secondary text-brand" : "text-foreground",
              )}
            >
              <Icon icon={tool.icon} />
              {tool.badge ? (
                <span className="absolute bottom-0.5 right-0.5 text-[9px] font-semibold">
                  {tool.badge}
                </span>
              ) : null}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}

/** The framework of a template, with its fill-in parts highlighted. */
export function TemplateEditor({
  initialHtml,
  onChange,
  onEditorReady,
  placeholder = TEMPLATE_EDITOR_PLACEHOLDER,
}: TemplateEditorProps) {
  const changeRef = useRef(onChange);
  const readyRef = useRef(onEditorReady);
  useLayoutEffect(() => {
    changeRef.current = onChange;
    readyRef.current = onEditorReady;
  });

  const editor = useEditor({
    extensions: [...baseEditorExtensions({ placeholder, strike: true }), variableHighlight],
    content: initialHtml,
    editorProps: {
      attributes: {
        class: "template-editor-content max-h-[45vh] overflow-y-auto px-3 py-2 outline-none",
        role: "textbox",
        "aria-multiline": "true",
        "aria-label": "Contenu (trame)",
      },
    },
    onUpdate: ({ editor: e }) => changeRef.current(e.getHTML()),
  });

  useEffect(() => {
    readyRef.current?.(editor);
    return () => readyRef.current?.(null);
  }, [editor]);

  return (
    <div className="rounded-phi-md border border-border bg-card text-card-foreground">
      {editor ? <TemplateToolbar editor={editor} /> : null}
      <EditorContent editor={editor} />
    </div>
  );
}
