import { act, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { toEditorHtml } from "../text";
import { renderDiffHtml } from "./diff-html";
import { DocumentEditor, type DocumentEditorHandle } from "./document-editor";

function mount(initialHtml = "<p>Bonjour</p>") {
  const ref = createRef<DocumentEditorHandle>();
  const onChange = vi.fn();
  render(<DocumentEditor ref={ref} initialHtml={initialHtml} onChange={onChange} />);
  const handle = () => ref.current!;
  return { handle, onChange };
}

describe("DocumentEditor", () => {
  it("keeps one live partial text and removes it on request", () => {
    const { handle } = mount("<p>Note :</p>");
    act(() => handle().getEditor()!.commands.focus("end"));
    act(() => handle().setLivePartial("premier"));
    act(() => handle().setLivePartial("premier jet"));
    expect(handle().getHtml()).toBe('<p>Note :<span class="live-partial">premier jet</span></p>');
    act(() => handle().setLivePartial(null));
    expect(handle().getPlainText()).toBe("Note :");
  });

  it("reads outside HTML through its schema only: scripts and event attributes are dropped", () => {
    const { handle, onChange } = mount();
    act(() =>
      handle().applyHtml(
        '<p onclick="alert(1)">a<script>alert(2)</script><img src=x onerror="alert(3)"><strong>b</strong></p>',
      ),
    );
    expect(handle().getHtml()).toBe("<p>a<strong>b</strong></p>");
    expect(onChange).toHaveBeenLastCalledWith("<p>a<strong>b</strong></p>", "ab");
  });

  it.each([
    [
      "an HTML answer",
      '<p onclick="x()">Motif<script>y()</script></p><img src=x onerror="z()">',
      "<p>Motif</p>",
    ],
    ["a plain answer", "a < b\nc\n\nd", "<p>a &lt; b<br>c</p><p>d</p>"],
  ])("shows the assistant's converted text through its schema (%s)", (_name, answer, html) => {
    const { handle } = mount();
    act(() => handle().applyHtml(toEditorHtml(answer)));
    expect(handle().getHtml()).toBe(html);
  });

  it.each([
    ["commitDiffs", "<p>Le patient va mal.</p>"],
    ["rejectDiffs", "<p>Le patient va bien.</p>"],
  ] as const)("shows proposed edits as marks and %s settles them", (action, expected) => {
    const { handle } = mount();
    const html = renderDiffHtml("Le patient va bien.", [
      { anchorBefore: "va ", oldText: "bien", newText: "mal" },
    ]);
    act(() => handle().applyHtml(html));
    expect(handle().getHtml()).toBe(html);
    act(() => handle()[action]());
    expect(handle().getHtml()).toBe(expected);
  });

  it("keeps the caret after the change when a copy changes only the text before it", () => {
    const { handle } = mount("<p>abc def</p>");
    const editor = handle().getEditor()!;
    act(() => editor.commands.setTextSelection(8));
    act(() => handle().applyHtml("<p>xx abc def</p>", { preserveSelection: true }));
    expect(editor.state.selection.from).toBe(11);
  });

  it("inserts dictated text as text, never as markup, and offers the toolbar", () => {
    const { handle } = mount("<p></p>");
    act(() => handle().append("<b>x</b>\nligne"));
    expect(handle().getHtml()).toBe("<p>&lt;b&gt;x&lt;/b&gt;<br>ligne</p>");
    expect(screen.getByRole("toolbar", { name: "Mise en forme" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Rétablir" })).toHaveProperty("disabled", true);
  });
});
