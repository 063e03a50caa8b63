import { Extension, Mark, mergeAttributes, type AnyExtension } from "@tiptap/core";
import { Markdown } from "@tiptap/markdown";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import TextAlign from "@tiptap/extension-text-align";
import { Placeholder } from "@tiptap/extensions";
import StarterKit from "@tiptap/starter-kit";

export const EDITOR_TEXTS = {
  placeholder: "Commencez à écrire, ou dictez…",
  placeholderCompact: "Écrivez ou dictez…",
  label: "Contenu du document",
} as const;

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    orvaneHighlight: { toggleHighlight: () => ReturnType };
    orvaneTextStyle: {
      setColor: (color: string) => ReturnType;
      unsetColor: () => ReturnType;
      setFontFamily: (fontFamily: string) => ReturnType;
      setFontSize: (fontSize: string) => ReturnType;
    };
  }
}

export const Highlight = Mark.create({
  name: "highlight",
  parseHTML: () => [{ tag: "mark" }],
  renderHTML: ({ HTMLAttributes }) => [
    "mark",
    mergeAttributes(HTMLAttributes, { class: "orvane-highlight" }),
    0,
  ],
  addCommands() {
    return {
      toggleHighlight:
        () =>
        ({ commands }) =>
          commands.toggleMark(this.name),
    };
  },
});

function styleAttribute(property: string) {
  return {
    default: null as string | null,
    parseHTML: (element: HTMLElement) => element.style.getPropertyValue(property) || null,
    renderHTML: (attributes: Record<string, unknown>) => {
      const key = { color: "color", "font-family": "fontFamily", "font-size": "fontSize" }[
        property
      ]!;
      const value = attributes[key];
      return typeof value === "string" && value ? { style: `${property}: ${value}` } : {};
    },
  };
}

export const TextStyle = Mark.create({
  name: "textStyle",
  addAttributes: () => ({
    color: styleAttribute("color"),
    fontFamily: styleAttribute("font-family"),
    fontSize: styleAttribute("font-size"),
  }),
  parseHTML: () => [{ tag: "span", getAttrs: (node) => (node.hasAttribute("style") ? {} : false) }],
  renderHTML: ({ HTMLAttributes }) => ["span", HTMLAttributes, 0],
  addCommands() {
    return {
      setColor:
        (color: string) =>
        ({ commands }) =>
          commands.setMark(this.name, { color }),
      unsetColor:
        () =>
        ({ commands }) =>
          commands.setMark(this.name, { color: null }),
      setFontFamily:
        (fontFamily: string) =>
        ({ commands }) =>
          commands.setMark(this.name, { fontFamily }),
      setFontSize:
        (fontSize: string) =>
        ({ commands }) =>
          commands.setMark(this.name, { fontSize }),
    };
  },
});

export const LivePartial = Mark.create({
  name: "livePartial",
  inclusive: false,
  excludes: "_",
  parseHTML: () => [{ tag: "span.live-partial", priority: 60 }],
  renderHTML: () => ["span", { class: "live-partial" }, 0],
});

export const DiffDel = Mark.create({
  name: "diffDel",
  inclusive: false,
  excludes: "diffIns livePartial",
  parseHTML: () => [{ tag: "del.diff-del", priority: 60 }, { tag: "del" }],
  renderHTML: () => ["del", { class: "diff-del" }, 0],
});

export const DiffIns = Mark.create({
  name: "diffIns",
  inclusive: false,
  excludes: "diffDel livePartial",
  parseHTML: () => [{ tag: "ins.diff-ins", priority: 60 }, { tag: "ins" }],
  renderHTML: () => ["ins", { class: "diff-ins" }, 0],
});

/** Pasted plain text is read as Markdown; a paste that brings HTML keeps its HTML. */
const MarkdownPaste = Extension.create({
  name: "markdownPaste",
  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: new PluginKey("markdownPaste"),
        props: {
          handlePaste: (_view, event) => {
            const data = event.clipboardData;
            if (!data || data.types.includes("text/html")) return false;
            const text = data.getData("text/plain");
            if (!text || !editor.markdown) return false;
            return editor.commands.insertContent(text, { contentType: "markdown" });
          },
        },
      }),
    ];
  },
});

/** The base every editor of the application shares, without the document's own marks. */
export function baseEditorExtensions(options: {
  placeholder: string;
  strike: boolean;
}): AnyExtension[] {
  return [
    StarterKit.configure({
      heading: { levels: [1, 2, 3] },
      ...(options.strike ? {} : { strike: false }),
    }),
    Placeholder.configure({ placeholder: options.placeholder }),
    TextAlign.configure({
      types: ["heading", "paragraph"],
      alignments: ["left", "center", "right", "justify"],
    }),
    Markdown.configure({ markedOptions: { gfm: true } }),
    MarkdownPaste,
  ];
}

export function editorExtensions(options: { placeholder: string }): AnyExtension[] {
  return [
    ...baseEditorExtensions({ placeholder: options.placeholder, strike: false }),
    Highlight,
    TextStyle,
    LivePartial,
    DiffDel,
    DiffIns,
  ];
}
