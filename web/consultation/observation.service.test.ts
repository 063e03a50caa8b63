import { beforeEach, describe, expect, it } from "vitest";
import { ApiError } from "../account";
import { freshAccount, signedIn, testService } from "../account/testing";
import { AssistantOutputRejectedError } from "../dictation";
import { EMPTY_AMBIENT_MODEL } from "./models";
import { createObservationClient } from "./observation-client";

beforeEach(async () => {
  await freshAccount();
  await signedIn();
});

const request = { transcript: "  Toux depuis hier.\nPas de fièvre. ", model: EMPTY_AMBIENT_MODEL };

describe("observations against the service", () => {
  it("gets the consultation's transcript back, and writes no observation itself", async () => {
    expect(await createObservationClient().generateObservation(request)).toEqual({
      observationText: "Toux depuis hier.\nPas de fièvre.",
    });
  });

  const scriptedEmpty = () =>
    fetch(`${testService.url()}/__test/ai-answers`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ operation: "ai.restructure", text: "" }),
    });
  const guardRefusal = () =>
    testService.fail("ai.restructure", 422, {
      code: "ORVANE_OUTPUT_REJECTED",
      details: { reason: "pii", reference: "r-1" },
    });

  it.each([
    ["the guard's 422", guardRefusal, ["pii", "r-1"]],
    ["an empty text", scriptedEmpty, ["empty_output", "ambient-observation"]],
  ])("turns %s into a refusal", async (_name, script, [reason, reference]) => {
    await script();
    const failure = await createObservationClient()
      .generateObservation(request)
      .catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(AssistantOutputRejectedError);
    expect(failure).toMatchObject({ reason, reference });
  });

  it("refines only literally, and fails on what the service cannot perform", async () => {
    const client = createObservationClient();
    expect(await client.refineObservation("Toux le matin.", "remplace matin par soir")).toEqual({
      observationText: "Toux le soir.",
    });
    for (const status of [404, 501]) {
      await testService.fail("ai.restructure", status);
      const failure = await client
        .refineObservation("Toux.", "remplace toux par fièvre")
        .catch((error: unknown) => error);
      expect(failure).toMatchObject({ status });
      expect(failure).toBeInstanceOf(ApiError);
    }
    await expect(client.refineObservation("Toux.", "rédige la conclusion")).rejects.toMatchObject({
      status: 501,
    });
  });
});
