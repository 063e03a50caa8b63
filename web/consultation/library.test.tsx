import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../account";
import {
  LibraryPromptStore,
  localLibrary,
  templateRepository,
  textShortcutRepository,
  type Template,
} from "../workspace";
import { currentAmbientTemplates, currentTextShortcuts, useAmbientTemplates } from "./library";
import { pickAmbientModel } from "./models";

afterEach(() => {
  vi.restoreAllMocks();
  window.history.replaceState(null, "", "/");
});

beforeEach(() => {
  AuthStore.setState({ authReady: true, isAuthenticated: false, user: null, anonId: "a1" });
  localLibrary.resetMemory();
});

describe("the consultation's view of the library", () => {
  it("lists the stored templates and hands the shortcuts over as trigger and expansion", async () => {
    await templateRepository.create({
      name: "Suivi HTA",
      description: "Consultation de suivi",
      content: "<p>TA : {ta}</p>",
      documentType: "medical_observation",
      aiInstructions: "Style télégraphique",
    });
    await textShortcutRepository.create({ name: "cordialement", content: "Bien à vous" });

    const { result } = renderHook(() => useAmbientTemplates());
    await waitFor(() => expect(result.current).toHaveLength(1));
    await waitFor(() => expect(currentTextShortcuts()).toHaveLength(1));

    expect(currentAmbientTemplates()).toEqual(result.current);
    expect(pickAmbientModel(null, currentAmbientTemplates())).toMatchObject({
      name: "Suivi HTA",
      content: "<p>TA : {ta}</p>",
      context: "Consultation de suivi",
      aiInstructions: "Style télégraphique",
    });
    expect(currentTextShortcuts()).toEqual([{ trigger: "cordialement", expansion: "Bien à vous" }]);
  });

  // The promotion of the stash at sign-in runs in the main window only.
  it.each([
    ["the main window waits for the promotion", "/", false],
    ["the widget, which runs no promotion, does not", "/?view=ambient-widget", true],
  ])("signed in, %s", async (_name, url, loads) => {
    window.history.replaceState(null, "", url);
    AuthStore.setState({ isAuthenticated: true, user: { id: "u1" }, accessToken: "t" });
    LibraryPromptStore.setState({ status: "idle" });
    const template = { id: "t1", name: "SOAP", content: "", isDefault: true } as Template;
    const list = vi.spyOn(templateRepository, "list").mockResolvedValue([template]);
    vi.spyOn(textShortcutRepository, "list").mockResolvedValue([]);

    const { result } = renderHook(() => useAmbientTemplates());
    await act(async () => undefined);

    expect(list).toHaveBeenCalledTimes(loads ? 1 : 0);
    expect(result.current.map((t) => t.name)).toEqual(loads ? ["SOAP"] : []);
  });
});
