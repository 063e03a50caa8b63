import { describe, expect, it } from "vitest";
import { createUser, useTestService, type TestUser } from "./helpers.js";

const env = useTestService();

const DOCS = "/api/v1/documents";

function docs(user: TestUser) {
  const auth = env.api.bearer(user.access_token);
  const at = (id: string) => `${DOCS}/${encodeURIComponent(id)}`;
  return {
    list: (query = "") => env.api.call("GET", `${DOCS}${query}`, undefined, auth),
    create: (body: unknown) => env.api.call("POST", DOCS, body, auth),
    get: (id: string) => env.api.call("GET", at(id), undefined, auth),
    update: (id: string, body: unknown) => env.api.call("PUT", at(id), body, auth),
    remove: (id: string) => env.api.call("DELETE", at(id), undefined, auth),
  };
}

const body = (title: string, text: string) => ({
  document_type: "orvane",
  title,
  text_content: text,
  html_content: text ? `<p>${text}</p>` : "<p></p>",
});

describe("documents", () => {
  it("creates, reads, updates and deletes a document of the account", async () => {
    const api = docs(await createUser(env.url));
    const created = await api.create(body("Courrier", "Cher confrère"));
    expect(created.status).toBe(201);
    const doc = created.json;
    expect(doc).toMatchObject({ ...body("Courrier", "Cher confrère"), status: "ready" });
    expect(doc.id).toEqual(expect.any(String));
    expect(Date.parse(doc.created_at)).not.toBeNaN();
    expect(doc.updated_at).toBe(doc.created_at);
    expect((await api.get(doc.id)).json).toEqual(doc);

    const updated = await api.update(doc.id, { title: "Courrier au Dr X" });
    expect(updated.status).toBe(200);
    expect(updated.json).toMatchObject({
      id: doc.id,
      title: "Courrier au Dr X",
      text_content: "Cher confrère",
      html_content: "<p>Cher confrère</p>",
      created_at: doc.created_at,
    });
    expect(Date.parse(updated.json.updated_at)).toBeGreaterThanOrEqual(Date.parse(doc.updated_at));

    expect((await api.remove(doc.id)).status).toBe(204);
    expect((await api.get(doc.id)).status).toBe(404);
  });

  it("keeps the id, times and status of a push, and refuses an id that exists with 409", async () => {
    const api = docs(await createUser(env.url));
    const pushed = {
      ...body("Sans titre", ""),
      id: "local-1",
      created_at: "2026-01-02T03:04:05.000Z",
      updated_at: "2026-01-03T00:00:00.000+01:00",
      status: "ready",
    };
    const first = await api.create(pushed);
    expect(first.status).toBe(201);
    expect(first.json).toEqual(pushed);
    const again = await api.create({ ...pushed, title: "Autre" });
    expect(again.status).toBe(409);
    expect((await api.get("local-1")).json.title).toBe("Sans titre");

    // The push's update path keeps the time it sends too.
    const put = await api.update("local-1", {
      ...pushed,
      title: "Repris",
      updated_at: "2026-02-01T00:00:00Z",
    });
    expect(put.json).toMatchObject({
      title: "Repris",
      updated_at: "2026-02-01T00:00:00Z",
      created_at: pushed.created_at,
    });
  });

  it("lists newest update first, by type and by a search on title and text", async () => {
    const api = docs(await createUser(env.url));
    const make = (id: string, title: string, text: string, updated: string, type = "orvane") =>
      api.create({
        ...body(title, text),
        document_type: type,
        id,
        created_at: updated,
        updated_at: updated,
      });
    await make("a", "Bilan", "tension normale", "2026-03-01T10:00:00Z");
    // Later in time although its text sorts first: the instant counts, not the text.
    await make("b", "Courrier", "Cher confrère", "2026-03-01T09:30:00-02:00");
    await make("c", "Note", "RAS", "2026-03-02T08:00:00Z");
    await make("d", "Autre", "tension", "2026-03-03T08:00:00Z", "template");

    const ids = async (query: string) =>
      (await api.list(query)).json.documents.map((d: { id: string }) => d.id);
    expect(await ids("")).toEqual(["d", "c", "b", "a"]);
    expect(await ids("?document_type=orvane")).toEqual(["c", "b", "a"]);
    expect(await ids("?document_type=orvane&search=%20TENSION%20")).toEqual(["a"]);
    expect(await ids("?search=courrier")).toEqual(["b"]);
    expect(await ids("?search=introuvable")).toEqual([]);
  });

  it("keeps each account's documents to itself", async () => {
    const mine = docs(await createUser(env.url));
    const theirs = docs(await createUser(env.url));
    await mine.create({ ...body("Secret", "texte"), id: "shared-id" });
    expect((await theirs.list()).json.documents).toEqual([]);
    expect((await theirs.get("shared-id")).status).toBe(404);
    expect((await theirs.update("shared-id", body("X", "y"))).status).toBe(404);
    expect((await theirs.remove("shared-id")).status).toBe(404);
    // The same id is free in another account.
    expect((await theirs.create({ ...body("À moi", ""), id: "shared-id" })).status).toBe(201);
    expect((await mine.get("shared-id")).json.title).toBe("Secret");
  });

  it.each([
    [
      "no text, no HTML, blank title",
      { title: "  " },
      { title: "Sans titre", text_content: "", html_content: "<p></p>", status: "draft" },
    ],
    [
      "blank HTML",
      { title: "T", text_content: "x", html_content: "  " },
      { html_content: "<p></p>", status: "ready" },
    ],
    ["a status given", { ...body("T", ""), status: "ready" }, { status: "ready" }],
  ])("fills in a create with %s", async (_name, sent, expected) => {
    const api = docs(await createUser(env.url));
    expect((await api.create(sent)).json).toMatchObject(expected);
  });

  it.each([
    ["a body that is no object", [body("T", "x")], 400],
    ["a title that is no text", { ...body("T", "x"), title: 3 }, 422],
    ["a blank id", { ...body("T", "x"), id: " " }, 422],
    ["an overlong id", { ...body("T", "x"), id: "x".repeat(201) }, 422],
    // Dot segments: every URL drops them, so the document could never be read or deleted.
    ['the id "."', { ...body("T", "x"), id: "." }, 422],
    ['the id ".."', { ...body("T", "x"), id: ".." }, 422],
    ["a date that is none", { ...body("T", "x"), created_at: "hier" }, 422],
    ["an unknown status", { ...body("T", "x"), status: "published" }, 422],
  ])("refuses a create with %s and stores nothing", async (_name, sent, status) => {
    const api = docs(await createUser(env.url));
    expect((await api.create(sent)).status).toBe(status);
    expect((await api.list()).json.documents).toEqual([]);
  });

  it.each([
    ["another id in the body", { id: "other" }],
    ["an update time that is none", { updated_at: "" }],
    ["a text that is no text", { text_content: ["x"] }],
  ])("refuses an update with %s and changes nothing", async (_name, sent) => {
    const api = docs(await createUser(env.url));
    const doc = (await api.create(body("T", "x"))).json;
    expect((await api.update(doc.id, sent)).status).toBe(422);
    expect((await api.get(doc.id)).json).toEqual(doc);
  });

  it("answers 404 for an unknown id on every call by id", async () => {
    const api = docs(await createUser(env.url));
    for (const answer of [
      await api.get("nope"),
      await api.update("nope", body("T", "")),
      await api.remove("nope"),
    ]) {
      expect(answer.status).toBe(404);
      expect(answer.json.code).toBe("DOCUMENT_NOT_FOUND");
    }
  });
});
