import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import { Fragment } from "react";
import { cn, Icon } from "../../shared/ui";

type ToolName = "bold" | "italic" | "underline" | "bulletList" | "orderedList" | "undo" | "redo";

interface Tool {
  name: ToolName;
  label: string;
  icon: string;
  run: (editor: Editor) => void;
}

const TOOLS: Record<ToolName, Tool> = {
  bold: {
    name: "bold",
    label: "Gras",
    icon: "fa-solid fa-bold",
    run: (e) => e.chain().focus().toggleBold().run(),
  },
  italic: {
    name: "italic",
    label: "Italique",
    icon: "fa-solid fa-italic",
    run: (e) => e.chain().focus().toggleItalic().run(),
  },
  underline: {
    name: "underline",
    label: "Souligné",
    icon: "fa-solid fa-underline",
    run: (e) => e.chain().focus().toggleUnderline().run(),
  },
  bulletList: {
    name: "bulletList",
    label: "Liste à puces",
    icon: "fa-solid fa-list-ul",
    run: (e) => e.chain().focus().toggleBulletList().run(),
  },
  orderedList: {
    name: "orderedList",
    label: "Liste numérotée",
    icon: "fa-solid fa-list-ol",
    run: (e) => e.chain().focus().toggleOrderedList().run(),
  },
  undo: {
    name: "undo",
    label: "Annuler",
    icon: "fa-solid fa-rotate-left",
    run: (e) => e.chain().focus().undo().run(),
  },
  redo: {
    name: "redo",
    label: "Rétablir",
    icon: "fa-solid fa-rotate-right",
    run: (e) => e.chain().focus().redo().run(),
  },
};

const FULL: (ToolName | "|")[] = [
  "bold",
  "italic",
  "underline",
  "|",
  "bulletList",
  "orderedList",
  "|",
  "undo",
  "redo",
];
const COMPACT: ToolName[] = ["bold", "bulletList", "orderedList", "undo", "redo"];

export function EditorToolbar({ editor, compact = false }: { editor: Editor; compact?: boolean }) {
  const state = useEditorState({
    editor,
    selector: ({ editor: e }) => ({
      bold: e.isActive("bold"),
      italic: e.isActive("italic"),
      underline: e.isActive("underline"),
      bulletList: e.isActive("bulletList"),
      orderedList: e.isActive("orderedList"),
      canUndo: e.can().undo(),
      canRedo: e.can().redo(),
    }),
  });
  const items = compact ? COMPACT : FULL;
  return (
    <div
      role="toolbar"
      aria-label="Mise en forme"
      className="flex shrink-0 items-center gap-1 border-b border-border px-phi-3 py-1"
    >
      {items.map((item, at) => {
        if (item === "|")
          return <span key={`sep-${at}`} role="separator" className="mx-1 h-5 w-px bg-border" />;
        const tool = TOOLS[item];
        const disabled = (item === "undo" && !state.canUndo) || (item === "redo" && !state.canRedo);
        const active = item !== "undo" && item !== "redo" ? state[item] : undefined;
        return (
          <Fragment key={item}>
            <button
              type="button"
              aria-label={tool.label}
              title={tool.label}
              {...(active === undefined ? {} : { "aria-pressed": active })}
              disabled={disabled}
              // The press must not take the focus from the text being formatted.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => tool.run(editor)}
              className={cn(
                "inline-flex h-8 w-8 items-center justify-center rounded-phi-md text-sm transition-colors hover:bg-secondary disabled:opacity-40",
                active ? "bg-secondary text-brand" : "text-foreground",
              )}
            >
              <Icon icon={tool.icon} />
            </button>
          </Fragment>
        );
      })}
    </div>
  );
}
