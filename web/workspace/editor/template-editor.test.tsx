import type { Editor } from "@tiptap/core";
import { act, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { TemplateEditor } from "./template-editor";

function mount(initialHtml: string) {
  const onChange = vi.fn();
  let editor: Editor | null = null;
  const { container } = render(
    <TemplateEditor
      initialHtml={initialHtml}
      onChange={onChange}
      onEditorReady={(e) => (editor = e)}
    />,
  );
  return { container, onChange, editor: () => editor! };
}

const marked = (container: HTMLElement, className: string) =>
  [...container.querySelectorAll(`.${className}`)].map((el) => el.textContent);

describe("TemplateEditor", () => {
  it("reports typed HTML byte for byte while showing the fill-in parts highlighted", () => {
    const { container, onChange, editor } = mount("");
    const typed = "Patient de {âge} ans, {poids} kg. [à compléter] {} [ ]x";
    act(() => {
      const view = editor().view;
      view.dispatch(view.state.tr.insertText(typed, 1));
    });
    const html = `<p>${typed}</p>`;
    expect(onChange).toHaveBeenLastCalledWith(html);
    expect(editor().getHTML()).toBe(html);
    expect(marked(container, "template-variable")).toEqual(["{âge}", "{poids}"]);
    expect(marked(container, "template-instruction")).toEqual(["[à compléter]", "[ ]"]);
  });

  it.each([
    ["a variable split by bold", "<p>{<strong>âge</strong>}</p>", [], []],
    ["nested braces", "<p>{a{b}c}</p>", ["{b}"], []],
    ["a heading and a list", "<h2>[Motif]</h2><ul><li><p>{x}</p></li></ul>", ["{x}"], ["[Motif]"]],
  ])("marks only whole parts inside one text: %s", (_name, html, variables, instructions) => {
    const { container, editor } = mount(html);
    expect(editor().getHTML()).toBe(html);
    expect(marked(container, "template-variable")).toEqual(variables);
    expect(marked(container, "template-instruction")).toEqual(instructions);
  });

  it("formats from its toolbar", () => {
    const { container, editor, onChange } = mount("<p>Conclusion</p>");
    act(() => editor().commands.selectAll());
    const press = (label: string) =>
      act(() => container.querySelector<HTMLButtonElement>(`[aria-label="${label}"]`)!.click());
    press("Titre 2");
    press("Centrer");
    expect(onChange.mock.lastCall?.[0]).toMatch(
      /^<h2 style="text-align: center;">Conclusion<\/h2>/,
    );
    act(() => editor().commands.setTextSelection(2));
    expect(container.querySelector('[aria-label="Titre 2"]')).toHaveAttribute(
      "aria-pressed",
      "true",
    );
  });
});
