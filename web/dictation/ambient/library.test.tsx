import { renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { AuthStore } from "../../account";
import { localLibrary, templateRepository, textShortcutRepository } from "../../workspace";
import { currentAmbientTemplates, currentTextShortcuts, useAmbientTemplates } from "./library";
import { pickAmbientModel } from "./models";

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
});
