import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../../account";
import { TemplateApi, TextShortcutApi } from "./api";
import { localLibrary } from "./local-library";
import { LocalLibraryPromoteDialog } from "./promote-dialog";
import { LibraryPromptStore } from "./promotion";
import { templateRepository } from "./repository";

beforeEach(async () => {
  localLibrary.resetMemory();
  LibraryPromptStore.setState({ status: "idle", prompt: null, epoch: 0 });
  AuthStore.setState({ authReady: true, isAuthenticated: false, user: null, anonId: "a1" });
  await templateRepository.create({ name: "Bilan", content: "<p>x</p>", documentType: "letter" });
  // Another account has used this computer: the stash is not uploaded without a word.
  await localLibrary.update((s) => ({ ...s, knownUserIds: ["u0"] }));
  vi.spyOn(TemplateApi, "list").mockResolvedValue([]);
  vi.spyOn(TextShortcutApi, "list").mockResolvedValue([]);
  AuthStore.setState({ isAuthenticated: true, user: { id: "u1" }, accessToken: "t" });
});

afterEach(() => vi.restoreAllMocks());

const created = () =>
  vi.spyOn(TemplateApi, "create").mockImplementation(async (input) => ({
    ...input,
    id: "t1",
    description: null,
    aiInstructions: null,
    isDefault: false,
    createdAt: "",
    updatedAt: "",
  }));

describe("LocalLibraryPromoteDialog", () => {
  it("uploads the first account's stash on this computer without asking", async () => {
    await localLibrary.update((s) => ({ ...s, knownUserIds: [] }));
    const create = created();
    // The sign-in happened before the dialog was mounted; the promotion runs at mount.
    render(<LocalLibraryPromoteDialog />);
    await waitFor(() => expect(LibraryPromptStore.getState().epoch).toBe(1));
    expect(create).toHaveBeenCalledWith(expect.objectContaining({ name: "Bilan" }));
    expect(LibraryPromptStore.getState()).toMatchObject({ status: "ready", prompt: null });
    expect(screen.queryByRole("dialog")).toBeNull();
    const library = await localLibrary.load();
    expect(library.stash.templates).toEqual([]);
    expect(library.knownUserIds).toEqual(["u1"]);
  });

  it("uploads on « Ajouter à ce compte » and records no decline", async () => {
    const create = created();
    render(<LocalLibraryPromoteDialog />);
    await screen.findByText("1 modèle trouvé sur cet ordinateur");
    await userEvent.click(screen.getByRole("button", { name: "Ajouter à ce compte" }));
    await waitFor(() => expect(LibraryPromptStore.getState().epoch).toBe(1));
    expect(create).toHaveBeenCalledWith(expect.objectContaining({ name: "Bilan" }));
    const library = await localLibrary.load();
    expect(library.stash.templates).toEqual([]);
    expect(library.declinedForUserIds).toEqual([]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    [
      "« Pas maintenant »",
      () => userEvent.click(screen.getByRole("button", { name: "Pas maintenant" })),
    ],
    ["closing it", () => userEvent.keyboard("{Escape}")],
  ])("declines once on %s and keeps the stash", async (_name, close) => {
    const create = vi.spyOn(TemplateApi, "create");
    render(<LocalLibraryPromoteDialog />);
    await screen.findByText("1 modèle trouvé sur cet ordinateur");
    await close();
    await waitFor(() => expect(LibraryPromptStore.getState().status).toBe("ready"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(create).not.toHaveBeenCalled();
    const library = await localLibrary.load();
    expect(library.declinedForUserIds).toEqual(["u1"]);
    expect(library.stash.templates.map((t) => t.name)).toEqual(["Bilan"]);
  });
});
