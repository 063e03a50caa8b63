import { describe, expect, it, vi } from "vitest";
import { ApiError, type apiFetch } from "../account";
import { AssistantOutputRejectedError } from "../dictation";
import { EMPTY_AMBIENT_MODEL, type AmbientModel } from "./models";
import { buildObservationInstruction, createObservationClient } from "./observation-client";

const HEAD = [
  "À partir de la transcription suivante d’une CONSULTATION (dialogue médecin-patient), rédige une OBSERVATION MÉDICALE structurée.",
  "Synthétise en style clinique. Ne recopie pas les questions-réponses telles quelles.",
  "N’invente aucune donnée absente de la transcription. Réponds uniquement avec le texte de l’observation, sans titre du type « Observation (…) », sans commentaire.",
];
const TAIL = ["", "TRANSCRIPTION :", "Toux depuis hier."];
const model = (fields: Partial<AmbientModel>): AmbientModel => ({
  ...EMPTY_AMBIENT_MODEL,
  ...fields,
});

describe("buildObservationInstruction", () => {
  it.each([
    ["no template", EMPTY_AMBIENT_MODEL, []],
    ["an automatic name, any case", model({ name: "SÉLECTION AUTO · SOAP" }), []],
    ["a blank name and a blank frame", model({ name: "  ", content: "<p> </p>" }), []],
    [
      "a named template with an HTML frame and instructions",
      model({
        name: "SOAP",
        content: "<p>Motif&nbsp;:</p><p>Examen :</p>",
        aiInstructions: "  Sois bref. ",
      }),
      [
        "Modèle à suivre : SOAP.",
        "TRAME À SUIVRE (conserve les rubriques, remplis-les ; n’invente rien) :",
        "Motif\u00a0:\nExamen :",
        "Instructions du modèle : Sois bref.",
      ],
    ],
    [
      "a frame with blank paragraphs and a table, one line per block and row",
      model({
        name: "Bilan",
        content:
          "<p>Motif</p><p></p><p>Examen</p><table><tr><td>TA</td><td>FC</td></tr><tr><td>Poids</td></tr></table>",
      }),
      [
        "Modèle à suivre : Bilan.",
        "TRAME À SUIVRE (conserve les rubriques, remplis-les ; n’invente rien) :",
        "Motif\nExamen\nTAFC\nPoids",
      ],
    ],
  ])("with %s", (_name, chosen, middle) => {
    expect(buildObservationInstruction("  Toux depuis hier.\n", chosen)).toBe(
      [...HEAD, ...middle, ...TAIL].join("\n"),
    );
  });
});

type Call = { path: string; body: Record<string, unknown> };

function answering(answer: (call: Call) => unknown) {
  const calls: Call[] = [];
  const fetcher = vi.fn(async (path: string, options: { body?: unknown }) => {
    const call = { path, body: options.body as Record<string, unknown> };
    calls.push(call);
    return answer(call);
  }) as unknown as typeof apiFetch;
  return { client: createObservationClient(fetcher), calls };
}

const failWith = (error: unknown) => () => {
  throw error;
};
const REJECTED = '{"code":"ORVANE_OUTPUT_REJECTED","details":{"reason":"pii","reference":"r-9"}}';

describe("generateObservation", () => {
  it("sends the block with the language and the record, and trims the answer", async () => {
    const { client, calls } = answering(() => ({ text: "  Observation.\n" }));
    const result = await client.generateObservation({
      transcript: "Toux depuis hier.",
      model: EMPTY_AMBIENT_MODEL,
      language: "fr-FR",
      dictationRecordId: "rec-1",
    });
    expect(result).toEqual({ observationText: "Observation." });
    expect(calls).toEqual([
      {
        path: "/api/v1/ai-assistant/orvane/restructure",
        body: {
          transcript: [...HEAD, ...TAIL].join("\n"),
          language: "fr-FR",
          dictation_record_id: "rec-1",
        },
      },
    ]);
  });

  it("answers a blank transcript with an empty observation and asks nothing", async () => {
    const { client, calls } = answering(() => ({ text: "x" }));
    expect(
      await client.generateObservation({ transcript: " \n", model: EMPTY_AMBIENT_MODEL }),
    ).toEqual({ observationText: "" });
    expect(calls).toEqual([]);
  });

  it.each([
    ["a 422 of the guard", failWith(new ApiError(422, REJECTED)), ["pii", "r-9"]],
    [
      "a 422 of the guard that is not JSON",
      failWith(new ApiError(422, "ORVANE_OUTPUT_REJECTED")),
      ["unknown", "unknown"],
    ],
    ["an empty text", () => ({ text: "   " }), ["empty_output", "ambient-observation"]],
    ["an answer without text", () => ({ text: 4 }), ["empty_output", "ambient-observation"]],
    ["a non-JSON answer", () => undefined, ["empty_output", "ambient-observation"]],
  ])("turns %s into the guard's refusal", async (_name, answer, [reason, reference]) => {
    const { client } = answering(answer);
    const failure = await client
      .generateObservation({ transcript: "Toux.", model: EMPTY_AMBIENT_MODEL })
      .catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(AssistantOutputRejectedError);
    expect(failure).toMatchObject({ reason, reference });
  });

  it("passes any other failure on as it is", async () => {
    const other = new ApiError(422, "MISSING_FIELD");
    const { client } = answering(failWith(other));
    await expect(
      client.generateObservation({ transcript: "Toux.", model: EMPTY_AMBIENT_MODEL }),
    ).rejects.toBe(other);
  });
});

describe("refineObservation", () => {
  it("sends the observation as the document and the instruction as the transcript", async () => {
    const { client, calls } = answering(() => ({ text: "Fièvre." }));
    expect(await client.refineObservation("Toux.", " remplace toux par fièvre ", "rec-1")).toEqual({
      observationText: "Fièvre.",
    });
    expect(calls[0]!.body).toEqual({
      document: "Toux.",
      transcript: "remplace toux par fièvre",
      dictation_record_id: "rec-1",
    });
  });

  it.each([
    ["no text in the answer", "supprime rien", () => ({})],
    ["a blank instruction, without asking", "  ", () => ({ text: "jamais" })],
  ])("keeps the observation for %s", async (_name, instruction, answer) => {
    const { client } = answering(answer);
    expect(await client.refineObservation("Toux.", instruction)).toEqual({
      observationText: "Toux.",
    });
  });

  it.each([
    ["404", new ApiError(404, "Not found")],
    ["501", new ApiError(501, "AI_UNSUPPORTED")],
    ["a network failure", new TypeError("Failed to fetch")],
    ["500", new ApiError(500, "boom")],
  ])("fails on %s and makes up nothing", async (_name, error) => {
    const { client } = answering(failWith(error));
    await expect(client.refineObservation("Toux.", "rédige une conclusion")).rejects.toBe(error);
  });
});
