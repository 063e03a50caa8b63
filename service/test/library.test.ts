import { describe, expect, it } from "vitest";
import { createUser, useTestService, type TestUser } from "./helpers.js";

const env = useTestService();

const TEMPLATES = "/api/v1/private-templates";
const SHORTCUTS = "/api/v1/ai-assistant/text-shortcuts";

function client(user: TestUser, base: string) {
  const auth = env.api.bearer(user.access_token);
  return {
    list: (query = "") => env.api.call("GET", `${base}${query}`, undefined, auth),
    create: (body: unknown) => env.api.call("POST", base, body, auth),
    get: (id: string) => env.api.call("GET", `${base}/${id}`, undefined, auth),
    update: (id: string, body: unknown) => env.api.call("PUT", `${base}/${id}`, body, auth),
    remove: (id: string) => env.api.call("DELETE", `${base}/${id}`, undefined, auth),
  };
}

const bilan = {
  name: "Bilan",
  description: "Consultation de suivi",
  content: "<p>Patient de {âge} ans. [à compléter]</p>",
  document_type: "letter",
  ai_instructions: null,
};

describe("private templates", () => {
  it("keeps each account's templates apart, filters by type and never changes the type", async () => {
    const mine = client(await createUser(env.url), TEMPLATES);
    const theirs = client(await createUser(env.url), TEMPLATES);

    const created = await mine.create(bilan);
    expect(created.status).toBe(201);
    const t = created.json;
    expect(t).toMatchObject({ ...bilan, is_default: false });
    expect(t.updated_at).toBe(t.created_at);
    const cert = (
      await mine.create({ name: "Certificat", content: "x", document_type: "certificate" })
    ).json;
    const plain = (await mine.create({ name: "Sans type" })).json;
    expect(plain).toMatchObject({
      document_type: "medical_observation",
      content: "",
      description: null,
    });

    expect((await mine.list()).json.templates.map((x: { id: string }) => x.id)).toEqual([
      t.id,
      cert.id,
      plain.id,
    ]);
    expect((await mine.list("?document_type=certificate")).json.templates).toEqual([cert]);
    expect((await theirs.list()).json.templates).toEqual([]);

    const put = await mine.update(t.id, { name: "Bilan annuel", document_type: "certificate" });
    expect(put.status).toBe(200);
    expect(put.json).toMatchObject({ ...bilan, name: "Bilan annuel", document_type: "letter" });
    const cleared = await mine.update(t.id, { description: null });
    expect(cleared.json).toMatchObject({ name: "Bilan annuel", description: null });
    expect((await mine.get(t.id)).json).toEqual(cleared.json);

    // Another account's id is unknown to this one, whatever the operation.
    for (const answer of [
      await theirs.get(t.id),
      await theirs.update(t.id, { name: "Volé" }),
      await theirs.remove(t.id),
    ]) {
      expect(answer.status).toBe(404);
      expect(answer.json.detail).toBe("Modèle introuvable");
    }
    expect((await mine.get(t.id)).json.name).toBe("Bilan annuel");

    expect((await mine.remove(t.id)).status).toBe(204);
    expect((await mine.get(t.id)).status).toBe(404);
  });

  it.each([
    ["malformed JSON", "{name:", 400],
    ["a body that is no object", "[]", 400],
    ["a missing name", { content: "x" }, 422],
    ["a blank name", { name: "  " }, 422],
    ["a name of 201 characters", { name: "n".repeat(201) }, 422],
    ["an unknown document type", { name: "A", document_type: "prescription" }, 422],
    ["a description that is no text", { name: "A", description: 3 }, 422],
  ])("refuses %s and stores nothing", async (_name, body, status) => {
    const api = client(await createUser(env.url), TEMPLATES);
    expect((await api.create(body)).status).toBe(status);
    expect((await api.list()).json.templates).toEqual([]);
  });

  it("refuses a bad update and keeps the template as it was", async () => {
    const api = client(await createUser(env.url), TEMPLATES);
    const t = (await api.create(bilan)).json;
    for (const body of [{ name: "" }, { ai_instructions: "i".repeat(5001) }, "[1]"]) {
      expect((await api.update(t.id, body)).status).toBeGreaterThanOrEqual(400);
    }
    expect((await api.get(t.id)).json).toEqual(t);
    expect((await api.list("?document_type=ordonnance")).status).toBe(422);
  });

  it.each(["a%2Fb", "a%", "..%2F..", "%zz", "a/b"])("answers 404 for the id %s", async (id) => {
    const api = client(await createUser(env.url), TEMPLATES);
    expect((await api.get(id)).status).toBe(404);
  });

  it("lets the test control mark one default template per account", async () => {
    const api = client(await createUser(env.url), TEMPLATES);
    const a = (await api.create({ name: "A" })).json;
    const b = (await api.create({ name: "B" })).json;
    const mark = (id: string, body: unknown = {}) =>
      env.api.post(`/__test/templates/${id}/default`, body);

    expect((await mark(a.id)).json.is_default).toBe(true);
    await mark(b.id);
    const flags = (await api.list()).json.templates.map(
      (t: { is_default: boolean }) => t.is_default,
    );
    expect(flags).toEqual([false, true]);
    await mark(b.id, { is_default: false });
    expect((await api.get(b.id)).json.is_default).toBe(false);
    // An update by the account leaves the flag to the service.
    await mark(a.id);
    expect((await api.update(a.id, { is_default: false, name: "A2" })).json.is_default).toBe(true);

    expect((await mark("nope")).status).toBe(404);
    expect((await mark(a.id, { is_default: "oui" })).status).toBe(422);
  });
});

describe("text shortcuts", () => {
  it("keeps each account's shortcuts apart and updates only what is given", async () => {
    const mine = client(await createUser(env.url), SHORTCUTS);
    const theirs = client(await createUser(env.url), SHORTCUTS);

    const created = await mine.create({
      name: "examen neuro normal",
      aliases: ["neuro ok", "exam neuro"],
      content: "Patient conscient, orienté.",
    });
    expect(created.status).toBe(201);
    const s = created.json;
    expect(s).toMatchObject({ name: "examen neuro normal", aliases: ["neuro ok", "exam neuro"] });
    const bare = (await mine.create({ name: "cordialement" })).json;
    expect(bare).toMatchObject({ aliases: [], content: "" });

    expect((await mine.list()).json.text_shortcuts).toEqual([s, bare]);
    expect((await theirs.list()).json.text_shortcuts).toEqual([]);

    const put = await mine.update(s.id, { aliases: ["neuro ok"] });
    expect(put.json).toMatchObject({
      name: "examen neuro normal",
      aliases: ["neuro ok"],
      content: "Patient conscient, orienté.",
    });
    expect((await theirs.update(s.id, { name: "x" })).status).toBe(404);
    expect((await theirs.remove(s.id)).status).toBe(404);
    expect((await mine.remove(s.id)).status).toBe(204);
    expect((await mine.remove(s.id)).json.detail).toBe("Raccourci introuvable");
    expect((await mine.list()).json.text_shortcuts).toEqual([bare]);
  });

  it.each([
    ["a missing name", { content: "x" }],
    ["aliases that are no list", { name: "a", aliases: "b, c" }],
    ["an alias that is no text", { name: "a", aliases: ["b", 2] }],
    ["content that is no text", { name: "a", content: ["x"] }],
  ])("refuses %s", async (_name, body) => {
    const api = client(await createUser(env.url), SHORTCUTS);
    expect((await api.create(body)).status).toBe(422);
    expect((await api.list()).json.text_shortcuts).toEqual([]);
  });
});
