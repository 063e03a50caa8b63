import { beforeEach, describe, expect, it } from "vitest";
import { ensureAnonymousSession } from "../account";
import { freshAccount, signedIn, testService } from "../account/testing";
import { classifyAssistFailure } from "../delivery";
import { mainAssistantClient } from "./assistant-client";
import { generateTitleFromBody } from "./auto-title";
import { finishDictationText } from "./text-finishing";

beforeEach(async () => {
  await freshAccount();
});

const aiAnswer = (body: object) =>
  fetch(`${testService.url()}/__test/ai-answers`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });

describe("the assistant against the service", () => {
  it("keeps an anonymous dictation's transcript, and formats it when an answer is scripted", async () => {
    await ensureAnonymousSession();
    const client = mainAssistantClient();
    expect(await client.restructure("  toux sèche ")).toBe("toux sèche");
    await aiAnswer({ operation: "ai.restructure", text: "Motif : toux sèche." });
    expect(await client.restructure("toux sèche")).toBe("Motif : toux sèche.");
  });

  it("rewrites and edits only what the instruction says word for word", async () => {
    await signedIn();
    const client = mainAssistantClient();
    expect(await client.editDocument("Toux le matin.", "remplace matin par soir")).toBe(
      "Toux le soir.",
    );
    expect(await client.proposeEdits({ window: "Toux le matin." }, "supprime le matin")).toEqual({
      origin: "edits",
      edits: [{ anchorBefore: "Toux ", oldText: "le matin", newText: "" }],
    });
    const refused = await client
      .editDocument("Toux.", "rédige la conclusion")
      .catch((e: unknown) => e);
    expect(classifyAssistFailure(refused)).toBe("server");
  });

  it("a missing restructure endpoint leaves the transcript with the failed formatting's warning", async () => {
    await signedIn();
    await testService.fail("ai.restructure", 404);
    const outcome = await finishDictationText({
      recordId: null,
      mode: "assistant",
      rawText: "toux sèche",
    });
    expect(outcome).toMatchObject({ document: "toux sèche", warning: "assistant-failed" });
  });

  it("titles a text with its first six words", async () => {
    await signedIn();
    expect(await generateTitleFromBody("Patient de 54 ans, toux sèche depuis hier.")).toBe(
      "Patient de 54 ans, toux sèche",
    );
  });
});
