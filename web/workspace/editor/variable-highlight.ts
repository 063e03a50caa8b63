import { Extension } from "@tiptap/core";
import type { Node as PmNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";

// Fill-in parts of a template: "{âge}" is a value to put in, "[à compléter]" an instruction.
const PATTERNS: [RegExp, string][] = [
  [/\{[^{}]+\}/g, "template-variable"],
  [/\[[^[\]]+\]/g, "template-instruction"],
];

function decorate(doc: PmNode): DecorationSet {
  const found: Decoration[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText || !node.text) return;
    for (const [pattern, className] of PATTERNS) {
      for (const match of node.text.matchAll(pattern)) {
        const from = pos + match.index;
        found.push(Decoration.inline(from, from + match[0].length, { class: className }));
      }
    }
  });
  return DecorationSet.create(doc, found);
}

/** Shows the fill-in parts as decorations only: the stored HTML never carries them. */
export const variableHighlight = Extension.create({
  name: "variableHighlight",
  addProseMirrorPlugins() {
    const key = new PluginKey<DecorationSet>("variableHighlight");
    return [
      new Plugin<DecorationSet>({
        key,
        state: {
          init: (_config, state) => decorate(state.doc),
          apply: (tr, old) => (tr.docChanged ? decorate(tr.doc) : old),
        },
        props: {
          decorations: (state) => key.getState(state),
        },
      }),
    ];
  },
});
