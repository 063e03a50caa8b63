import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createUser, http, startTestService, type TestService, type TestUser } from "./helpers.js";

const BASE = "/api/v1/voice-recognition";
let clock = Date.UTC(2026, 0, 5, 9);
let service: TestService;

beforeAll(async () => {
  service = await startTestService({}, { now: () => clock });
});
afterAll(() => service.stop());

function as(user: TestUser) {
  const api = http(service.url);
  const auth = api.bearer(user.access_token);
  const enc = encodeURIComponent;
  return {
    token: user.access_token,
    saveChallenge: (body: unknown) => api.call("POST", `${BASE}/pairing-challenges`, body, auth),
    challenge: (id: string) =>
      api.call("GET", `${BASE}/pairing-challenges/${enc(id)}`, undefined, auth),
    guess: (id: string, value: unknown) =>
      api.call("POST", `${BASE}/pairing-challenges/${enc(id)}/guess`, { value }, auth),
    clearChallenge: (id: string) =>
      api.call("DELETE", `${BASE}/pairing-challenges/${enc(id)}`, undefined, auth),
    register: (body: unknown) => api.call("PUT", `${BASE}/machines`, body, auth),
    machines: () => api.call("GET", `${BASE}/machines`, undefined, auth),
    unregister: (id: string) => api.call("DELETE", `${BASE}/machines/${enc(id)}`, undefined, auth),
    publish: (body: unknown) => api.call("POST", `${BASE}/remote-control`, body, auth),
    drain: (id: string) => api.call("GET", `${BASE}/remote-control/${enc(id)}`, undefined, auth),
  };
}

const ODD_IDS = ["ws-tauri", "a/b", "100%", "%2F", "é ?#&"];

function challengeFor(machineId: string, extra: object = {}) {
  return {
    machineId,
    machineName: "PC Windows de Léa",
    correct: 42,
    options: [17, 42, 88],
    expiresAt: clock + 60_000,
    ...extra,
  };
}

function command(machineId: string, id: string, extra: object = {}) {
  return {
    id,
    machineId,
    kind: "stop",
    mode: "dictation",
    audioSource: "phone",
    text: "Patient vu ce jour.",
    sentAt: clock,
    ...extra,
  };
}

describe("pairing challenges", () => {
  it("keeps one challenge per machine and account, under any machine id", async () => {
    const lea = as(await createUser(service.url));
    const other = as(await createUser(service.url));
    for (const id of ODD_IDS) {
      const saved = await lea.saveChallenge(challengeFor(id, { correct: 17 }));
      expect(saved.status).toBe(200);
      expect(saved.json).toEqual(challengeFor(id, { correct: 17 }));
      // A new challenge replaces the machine's previous one.
      await lea.saveChallenge(challengeFor(id));
      expect((await lea.challenge(id)).json).toEqual({ challenge: challengeFor(id) });
      expect((await other.challenge(id)).json).toEqual({});
      expect((await other.guess(id, 42)).json).toEqual({ result: "no-challenge" });
    }
    // Decoded once: "%2F" and "/" are two machines.
    await lea.clearChallenge("a/b");
    expect((await lea.challenge("a/b")).json).toEqual({});
    expect((await lea.challenge("%2F")).json.challenge.machineId).toBe("%2F");
  });

  it("judges guesses: wrong keeps the challenge, paired takes it, expiry ends it", async () => {
    const api = as(await createUser(service.url));
    await api.saveChallenge(challengeFor("ws-tauri"));
    expect((await api.guess("ws-tauri", 17)).json).toEqual({ result: "wrong" });
    expect((await api.challenge("ws-tauri")).json.challenge.correct).toBe(42);
    expect((await api.guess("ws-tauri", 42)).json).toEqual({ result: "paired" });
    expect((await api.challenge("ws-tauri")).json).toEqual({});
    expect((await api.guess("ws-tauri", 42)).json).toEqual({ result: "no-challenge" });

    await api.saveChallenge(challengeFor("ws-web-desktop", { expiresAt: clock + 1_000 }));
    clock += 1_000; // exactly at the expiry
    expect((await api.challenge("ws-web-desktop")).json).toEqual({});
    expect((await api.guess("ws-web-desktop", 42)).json).toEqual({ result: "expired" });
    expect((await api.guess("ws-web-desktop", 42)).json).toEqual({ result: "no-challenge" });
  });

  it.each([
    ["not an object", [1, 2, 3]],
    ["no machine id", challengeFor("")],
    ["a blank machine id", challengeFor("   ")],
    ["a machine id of 129 characters", challengeFor("m".repeat(129))],
    ["no options", challengeFor("ws-tauri", { options: undefined })],
    ["two equal options", challengeFor("ws-tauri", { options: [42, 42, 17] })],
    ["two options", challengeFor("ws-tauri", { options: [42, 17] })],
    ["options without the correct one", challengeFor("ws-tauri", { options: [11, 12, 13] })],
    ["an option out of range", challengeFor("ws-tauri", { options: [9, 42, 17] })],
    ["a fractional option", challengeFor("ws-tauri", { options: [42, 17.5, 20] })],
    ["a correct number of three digits", challengeFor("ws-tauri", { correct: 100 })],
    ["a correct number as text", challengeFor("ws-tauri", { correct: "42" })],
    ["an expiry in the past", challengeFor("ws-tauri", { expiresAt: clock - 1 })],
    ["an expiry as text", challengeFor("ws-tauri", { expiresAt: "demain" })],
  ])("refuses a challenge with %s and keeps the one in place", async (_, body) => {
    const api = as(await createUser(service.url));
    await api.saveChallenge(challengeFor("ws-tauri"));
    const refused = await api.saveChallenge(body);
    expect(refused.status).toBe(422);
    expect(refused.json.detail).toEqual(expect.any(String));
    expect((await api.challenge("ws-tauri")).json).toEqual({ challenge: challengeFor("ws-tauri") });
  });

  it("refuses a guess that is no number, and a machine id of 129 characters", async () => {
    const api = as(await createUser(service.url));
    await api.saveChallenge(challengeFor("ws-tauri"));
    expect((await api.guess("ws-tauri", "42")).status).toBe(422);
    expect((await api.challenge("m".repeat(129))).status).toBe(422);
    // A "%" the page did not encode names no machine.
    const raw = await http(service.url).call(
      "POST",
      `${BASE}/pairing-challenges/ws-tauri%zz/guess`,
      { value: 42 },
      http(service.url).bearer(api.token),
    );
    expect(raw.status).toBe(404);
    expect((await api.guess("ws-tauri", 42)).json).toEqual({ result: "paired" });
  });
});

describe("machines", () => {
  it("lists the account's machines, offline once not renewed for 45 s, and forgets one", async () => {
    const api = as(await createUser(service.url));
    const other = as(await createUser(service.url));
    const record = (id: string, name = "PC Windows de Léa") => ({
      id,
      name,
      os: "Windows",
      version: "Orvane",
      online: true,
    });
    for (const id of ODD_IDS) expect((await api.register(record(id))).status).toBe(204);
    clock += 30_000;
    await api.register(record("ws-tauri", "Ordinateur de Léa")); // renewed, renamed
    clock += 15_000;
    const listed = (await api.machines()).json.machines as { id: string; online: boolean }[];
    expect(Object.fromEntries(listed.map((m) => [m.id, m.online]))).toEqual({
      "ws-tauri": true,
      "a/b": false,
      "100%": false,
      "%2F": false,
      "é ?#&": false,
    });
    expect(listed.find((m) => m.id === "ws-tauri")).toEqual(
      record("ws-tauri", "Ordinateur de Léa"),
    );
    expect((await other.machines()).json).toEqual({ machines: [] });

    await other.unregister("a/b");
    await api.unregister("100%");
    const left = (await api.machines()).json.machines.map((m: { id: string }) => m.id);
    expect(left.sort()).toEqual(["%2F", "a/b", "é ?#&", "ws-tauri"].sort());
  });

  it.each([
    ["not an object", JSON.stringify("ws-tauri")],
    ["no id", { name: "PC" }],
    ["a blank id", { id: " ", name: "PC" }],
    ["an id of 129 characters", { id: "m".repeat(129) }],
    ["a name that is no text", { id: "ws-tauri", name: 3 }],
  ])("refuses a machine with %s", async (_, body) => {
    const api = as(await createUser(service.url));
    expect((await api.register(body)).status).toBe(422);
    expect((await api.machines()).json).toEqual({ machines: [] });
  });
});

const byNumber = (a: string, b: string) => Number(a.slice(4)) - Number(b.slice(4));

describe("remote-control mailbox", () => {
  it("gives each machine its commands once, in publication order, within the account", async () => {
    const api = as(await createUser(service.url));
    const other = as(await createUser(service.url));
    for (const machine of ODD_IDS) {
      for (const id of ["c1", "c2", "c3"]) {
        expect((await api.publish(command(machine, `${machine}:${id}`))).status).toBe(204);
      }
    }
    await api.publish(command("a/b", "a/b:c1")); // a retried request
    await other.publish(command("ws-tauri", "foreign"));
    for (const machine of ODD_IDS) {
      const ids = (await api.drain(machine)).json.commands.map((c: { id: string }) => c.id);
      expect(ids).toEqual([`${machine}:c1`, `${machine}:c2`, `${machine}:c3`]);
      expect((await api.drain(machine)).json).toEqual({ commands: [] });
    }
    expect((await other.drain("ws-tauri")).json).toEqual({
      commands: [command("ws-tauri", "foreign")],
    });
  });

  it("never gives one command to two drains at once", async () => {
    const api = as(await createUser(service.url));
    const ids = Array.from({ length: 40 }, (_, i) => `cmd-${i}`);
    const drains: Promise<{ json: { commands: { id: string }[] } }>[] = [];
    for (const id of ids) {
      await api.publish(command("ws-tauri", id));
      drains.push(api.drain("ws-tauri"));
    }
    drains.push(api.drain("ws-tauri"));
    const answers = (await Promise.all(drains)).map((d) => d.json.commands.map((c) => c.id));
    for (const given of answers) expect(given).toEqual([...given].sort(byNumber));
    expect(answers.flat().sort(byNumber)).toEqual(ids);
  });

  it("drops a command that waited more than 60 s, never giving it", async () => {
    const api = as(await createUser(service.url));
    await api.publish(command("ws-tauri", "stale"));
    clock += 1_000;
    await api.publish(command("ws-tauri", "fresh"));
    clock += 60_000; // "stale" is 61 s old, "fresh" 60 s
    expect((await api.drain("ws-tauri")).json.commands.map((c: { id: string }) => c.id)).toEqual([
      "fresh",
    ]);
    clock += 1_000;
    expect((await api.drain("ws-tauri")).json).toEqual({ commands: [] });
  });

  it.each([
    ["a list", [command("ws-tauri", "x")]],
    ["a text", JSON.stringify("stop")],
    ["no id", command("ws-tauri", "x", { id: undefined })],
    ["a blank id", command("ws-tauri", "  ")],
    ["an id that is a number", command("ws-tauri", "x", { id: 7 })],
    ["a blank machine id", command(" ", "x")],
    ["a machine id of 129 characters", command("m".repeat(129), "x")],
  ])("refuses a command that is %s and keeps the waiting ones", async (_, body) => {
    const api = as(await createUser(service.url));
    await api.publish(command("ws-tauri", "kept"));
    const refused = await api.publish(body);
    expect(refused.status).toBe(422);
    expect((await api.drain("ws-tauri")).json.commands).toEqual([command("ws-tauri", "kept")]);
  });
});

describe("machine ids that become path segments", () => {
  // "." and ".." are dot segments: every URL drops them, so no drain or removal could name them.
  it.each([".", ".."])(
    "refuses %j wherever it would name a machine, and keeps nothing",
    async (id) => {
      const api = as(await createUser(service.url));
      const refusals = [
        await api.register({ id, name: "PC" }),
        await api.publish(command(id, "c1")),
        await api.saveChallenge(challengeFor(id)),
      ];
      for (const refused of refusals) {
        expect(refused.status).toBe(422);
        expect(refused.json).toEqual({
          code: "MISSING_FIELD",
          detail: expect.stringMatching(/ : (id|machineId)$/),
        });
      }
      expect((await api.machines()).json).toEqual({ machines: [] });
    },
  );

  it.each(["%2E", "%2e%2E", "...", ".a", "a/.."])(
    "serves %j, which the pages' encoding carries, to its end",
    async (id) => {
      const api = as(await createUser(service.url));
      expect((await api.register({ id, name: "PC" })).status).toBe(204);
      expect((await api.publish(command(id, "c1"))).status).toBe(204);
      expect((await api.saveChallenge(challengeFor(id))).status).toBe(200);
      expect((await api.drain(id)).json.commands).toEqual([command(id, "c1")]);
      expect((await api.challenge(id)).json.challenge.machineId).toBe(id);
      expect((await api.clearChallenge(id)).status).toBe(204);
      expect((await api.unregister(id)).status).toBe(204);
      expect((await api.machines()).json).toEqual({ machines: [] });
    },
  );
});
