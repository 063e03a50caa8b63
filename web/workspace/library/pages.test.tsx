import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../../account";
import { Dialog, DialogContent, Toaster } from "../../shared/ui";
import { parseAliases } from "./aliases";
import { localLibrary } from "./local-library";
import type { TextShortcut } from "./records";
import { templateRepository, textShortcutRepository } from "./repository";
import { TemplateForm } from "./template-form";
import { duplicateName, TemplatesPage } from "./templates-page";
import { TextShortcutForm } from "./text-shortcut-form";
import { filterShortcuts, TextShortcutsPage } from "./text-shortcuts-page";

// jsdom lays nothing out; the editor asks for rectangles while the user types.
beforeAll(() => {
  const noRects = () => [] as unknown as DOMRectList;
  Range.prototype.getClientRects = noRects;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
  (Text.prototype as unknown as { getClientRects: () => DOMRectList }).getClientRects = noRects;
  document.elementFromPoint = () => null;
});

beforeEach(() => {
  AuthStore.setState({ authReady: true, isAuthenticated: false, user: null, anonId: "a1" });
  localLibrary.resetMemory();
});

describe("parseAliases", () => {
  it.each([
    ["a semicolon", "neuro ok;exam neuro"],
    ["a comma", "neuro ok,exam neuro"],
    ["a new line", "neuro ok\nexam neuro"],
    ["a comma and a space", "neuro ok, exam neuro"],
    ["a mix with empty parts", " ,neuro ok ;\n\n, exam neuro;"],
  ])("splits on %s", (_name, text) => {
    expect(parseAliases(text)).toEqual(["neuro ok", "exam neuro"]);
  });
});

const shortcut = (id: string, name: string, aliases: string[] = [], content = "texte") =>
  ({ id, name, aliases, content, createdAt: "", updatedAt: "" }) satisfies TextShortcut;

describe("TextShortcutForm", () => {
  function mount(initial?: TextShortcut) {
    const onSubmit = vi.fn();
    render(
      <Dialog open onOpenChange={() => undefined}>
        <DialogContent>
          <TextShortcutForm
            initial={initial}
            existingNames={
              new Set(
                ["examen neuro", "cordialement"].filter((n) => n !== "examen neuro" || !initial),
              )
            }
            onClose={() => undefined}
            onSubmit={onSubmit}
          />
        </DialogContent>
      </Dialog>,
    );
    return onSubmit;
  }

  it.each([
    ["an empty trigger", "", "RAS", "Le déclencheur est requis."],
    [
      "a trigger that exists, in other case and with a space",
      "Examen Neuro ",
      "RAS",
      "Ce déclencheur existe déjà.",
    ],
    ["a blank text", "nouveau", "   ", "Le texte de remplacement est requis."],
  ])("refuses %s only after a first press", async (_name, trigger, text, message) => {
    const onSubmit = mount();
    const user = userEvent.setup();
    if (trigger) await user.type(screen.getByLabelText("Déclencheur"), trigger);
    await user.type(screen.getByLabelText("Texte de remplacement"), text);
    expect(screen.queryByRole("alert")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Enregistrer" }));
    expect(screen.getByRole("alert")).toHaveTextContent(message);
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("keeps an edited shortcut's own trigger valid and submits the parsed aliases", async () => {
    const onSubmit = mount(shortcut("s1", "examen neuro", ["neuro ok"], "RAS"));
    const user = userEvent.setup();
    expect(screen.getByLabelText("Autres déclencheurs (optionnel)")).toHaveValue("neuro ok");
    await user.type(screen.getByLabelText("Autres déclencheurs (optionnel)"), ";exam neuro");
    await user.click(screen.getByRole("button", { name: "Enregistrer" }));
    expect(onSubmit).toHaveBeenCalledWith({
      name: "examen neuro",
      aliases: ["neuro ok", "exam neuro"],
      content: "RAS",
    });
  });
});

describe("TemplateForm", () => {
  it("cannot change the type when editing and saves once name and content are there", async () => {
    const onSubmit = vi.fn();
    render(
      <Dialog open onOpenChange={() => undefined}>
        <DialogContent>
          <TemplateForm onClose={() => undefined} onSubmit={onSubmit} />
        </DialogContent>
      </Dialog>,
    );
    const user = userEvent.setup();
    const save = screen.getByRole("button", { name: "Enregistrer" });
    await user.type(screen.getByLabelText("Nom"), "  Bilan  ");
    expect(save).toBeDisabled();
    await user.selectOptions(screen.getByLabelText("Type de document"), "certificate");
    await user.click(screen.getByRole("textbox", { name: "Contenu (trame)" }));
    await user.keyboard("Âge : {{âge}");
    await waitFor(() => expect(save).toBeEnabled());
    await user.click(save);
    expect(onSubmit).toHaveBeenCalledWith({
      name: "Bilan",
      documentType: "certificate",
      description: null,
      content: "<p>Âge : {âge}</p>",
      aiInstructions: null,
    });
  });
});

describe("pages, anonymous", () => {
  it("creates a template, lists it, duplicates it and edits it without its type", async () => {
    render(
      <>
        <TemplatesPage />
        <Toaster />
      </>,
    );
    expect(await screen.findByText("Aucun modèle pour l'instant.")).toBeInTheDocument();
    const longName = "N".repeat(200);
    const made = await templateRepository.create({
      name: longName,
      content: "Motif\n\nConclusion",
      documentType: "letter",
    });
    expect(duplicateName(made.name)).toBe(("Copie de " + longName).slice(0, 200));

    const update = vi.spyOn(templateRepository, "update");
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Nouveau" }));
    const dialog = await screen.findByRole("dialog");
    await user.type(within(dialog).getByLabelText("Nom"), "Bilan");
    await user.click(within(dialog).getByRole("textbox", { name: "Contenu (trame)" }));
    await user.keyboard("Trame");
    await user.click(within(dialog).getByRole("button", { name: "Enregistrer" }));
    await screen.findByText("Modèle créé");
    const list = screen.getByRole("list", { name: "Modèles de compte rendu" });
    expect(within(list).getByText("Bilan")).toBeInTheDocument();

    const row = within(list).getByText("Bilan").closest("li")!;
    await user.click(within(row).getByRole("button", { name: "Modifier" }));
    const edit = await screen.findByRole("dialog");
    expect(within(edit).getByLabelText("Type de document")).toBeDisabled();
    await user.type(within(edit).getByLabelText("Nom"), " 2");
    await user.click(within(edit).getByRole("button", { name: "Enregistrer" }));
    await screen.findByText("Modèle mis à jour");
    expect(update.mock.calls[0]?.[1]).not.toHaveProperty("documentType");
    expect((await localLibrary.load()).stash.templates.map((t) => t.name)).toEqual([
      longName,
      "Bilan 2",
    ]);
    update.mockRestore();
  });

  it("filters shortcuts by trigger, alias or text, and says when nothing matches", async () => {
    await textShortcutRepository.create({ name: "neuro", aliases: ["exam neuro"], content: "RAS" });
    await textShortcutRepository.create({ name: "politesse", content: "Bien confraternellement" });
    render(<TextShortcutsPage />);
    const user = userEvent.setup();
    const search = await screen.findByLabelText("Rechercher un raccourci");
    await user.type(search, "  CONFRATERN ");
    expect(screen.getByText("politesse")).toBeInTheDocument();
    expect(screen.queryByText("neuro")).toBeNull();
    await user.clear(search);
    await user.type(search, "zzz");
    expect(screen.getByText("Aucun raccourci ne correspond à « zzz ».")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Effacer la recherche" }));
    expect(screen.getByText("neuro")).toBeInTheDocument();
  });

  it.each([
    ["the trigger", "EXAM", ["a"]],
    ["an alias", "neuro ok", ["a"]],
    ["the text", "orienté", ["b"]],
    ["nothing", "absent", []],
  ])("filterShortcuts finds by %s", (_name, query, ids) => {
    const list = [
      shortcut("a", "examen", ["Neuro OK"], "RAS"),
      shortcut("b", "conscient", [], "Patient orienté"),
    ];
    expect(filterShortcuts(list, query).map((s) => s.id)).toEqual(ids);
  });

  it("keeps the list loading while a signed-in promotion has not settled", async () => {
    AuthStore.setState({ isAuthenticated: true, user: { id: "u1" }, accessToken: "t" });
    const list = vi.spyOn(textShortcutRepository, "list");
    render(<TextShortcutsPage />);
    expect(screen.getByText("Chargement…")).toBeInTheDocument();
    await act(async () => undefined);
    expect(list).not.toHaveBeenCalled();
    list.mockRestore();
  });
});
