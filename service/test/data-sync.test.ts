import { describe, expect, it } from "vitest";
import { WebSocket } from "ws";
import { anonymousId, createUser, useTestService, type TestUser } from "./helpers.js";

const env = useTestService();
const EVENTS = "/api/v1/voice-recognition/orvane-events";

interface DataSocket {
  ws: WebSocket;
  frames: string[];
  closed: Promise<number>;
}

/** Opens a data socket; rejects with the refusal's status. */
function openSocket(query: string, origin?: string): Promise<DataSocket> {
  const url = `${env.url.replace(/^http/, "ws")}/ws/orvane-data?${query}`;
  const ws = new WebSocket(url, origin ? { headers: { Origin: origin } } : {});
  const frames: string[] = [];
  ws.on("message", (data) => frames.push(String(data)));
  const closed = new Promise<number>((resolve) => ws.on("close", (code) => resolve(code)));
  return new Promise((resolve, reject) => {
    ws.once("open", () => resolve({ ws, frames, closed }));
    ws.once("unexpected-response", (_req, res) => reject(new Error(String(res.statusCode))));
    ws.once("error", reject);
  });
}

const tokenQuery = (user: TestUser) => `token=${encodeURIComponent(user.access_token)}`;
const settle = () => new Promise((resolve) => setTimeout(resolve, 100));
const parsed = (socket: DataSocket) => socket.frames.map((f) => JSON.parse(f) as unknown);

describe("the data socket's upgrade", () => {
  it.each([
    ["no token", async () => "", "401"],
    [
      "an expired token",
      async () => tokenQuery(await createUser(env.url, { access_ttl_s: -5 })),
      "401",
    ],
    [
      "an anonymous session alone",
      async () => `anon_session_id=${await anonymousId(env.url)}`,
      "403",
    ],
  ])("refuses %s", async (_name, query, status) => {
    await expect(openSocket(await query())).rejects.toThrow(status);
  });

  it("refuses a foreign page origin and admits the application's or none", async () => {
    const query = tokenQuery(await createUser(env.url));
    await expect(openSocket(query, "https://evil.example")).rejects.toThrow("403");
    for (const origin of ["orvane://localhost", undefined]) {
      const socket = await openSocket(query, origin);
      socket.ws.close();
    }
  });
});

describe("posted events", () => {
  it("reach every data socket of the account and no other", async () => {
    const alice = await createUser(env.url);
    const bob = await createUser(env.url);
    // The phone signed in on its own: another token pair of the same account.
    const alicePhone = (await env.api.post(`/__test/users/${alice.user_id}/sign-in`))
      .json as TestUser;
    expect(alicePhone.access_token).not.toBe(alice.access_token);
    const desk = await openSocket(tokenQuery(alice));
    const phone = await openSocket(tokenQuery(alicePhone));
    const other = await openSocket(tokenQuery(bob));
    const event = { type: "document.updated", document: { id: "d1", title: "Bilan" } };
    const posted = await env.api.post(EVENTS, event, env.api.bearer(alicePhone.access_token));
    expect(posted.status).toBe(202);
    await settle();
    expect(parsed(desk)).toEqual([event]);
    expect(parsed(phone)).toEqual([event]);
    expect(other.frames).toEqual([]);
    for (const s of [desk, phone, other]) s.ws.close();
  });

  it.each([
    ["an array", [{ type: "x" }], 400],
    ["an object without type", { document: {} }, 400],
    ["a type that is not text", { type: 3 }, 400],
    ["a body over 1 MiB", { type: "x", pad: "a".repeat(1024 * 1024) }, 413],
  ])("refuses %s", async (_name, body, status) => {
    const auth = env.api.bearer((await createUser(env.url)).access_token);
    expect((await env.api.post(EVENTS, body, auth)).status).toBe(status);
  });

  it("needs an account", async () => {
    const anon = { "x-anonymous-session-id": await anonymousId(env.url) };
    expect((await env.api.post(EVENTS, { type: "x" }, anon)).status).toBe(403);
  });
});

describe("occupancy pushes", () => {
  it("tell the account's devices who holds a slot, who took it over, and when it is free", async () => {
    const user = await createUser(env.url);
    const socket = await openSocket(tokenQuery(user));
    const auth = env.api.bearer(user.access_token);
    const claim = {
      workstation_id: "ws-1",
      workstation_kind: "tauri",
      mode: "assistant",
      surface: "in-app",
      activity_id: "act-1",
    };
    const slot = "/api/v1/voice-recognition/occupancy/classic";
    await env.api.call("PUT", slot, claim, auth);
    const other = { ...claim, workstation_id: "ws-2", activity_id: "act-2" };
    await env.api.call("PUT", slot, other, auth); // refused
    await env.api.call("DELETE", `${slot}?workstation_id=ws-2`, undefined, auth); // not the holder
    await env.api.call("PUT", slot, { ...other, steal: true }, auth); // taken over
    await env.api.call("DELETE", `${slot}?workstation_id=ws-1`, undefined, auth); // no longer
    await env.api.call("DELETE", `${slot}?workstation_id=ws-2`, undefined, auth);
    await settle();
    const holder = (workstationId: string, activityId: string) => ({
      type: "occupancy.changed",
      slot: "classic",
      occupant: {
        workstationId,
        workstationKind: "tauri",
        mode: "assistant",
        surface: "in-app",
        activityId,
      },
    });
    expect(parsed(socket)).toEqual([
      holder("ws-1", "act-1"),
      holder("ws-2", "act-2"),
      { type: "occupancy.changed", slot: "classic", occupant: null },
    ]);
    socket.ws.close();
  });
});

describe("test controls of the data sockets", () => {
  it("count, push raw frames to and close one account's sockets", async () => {
    const user = await createUser(env.url);
    const socket = await openSocket(tokenQuery(user));
    const counts = () => env.api.get(`/__test/data-sockets?user_id=${user.user_id}`);
    expect((await counts()).json).toEqual({ open: 1, opened: 1 });
    const push = (frame: unknown) =>
      env.api.post("/__test/data-sockets/push", { user_id: user.user_id, frame });
    expect((await push("not json")).json).toEqual({ sent: 1 });
    expect((await push([1, 2])).json).toEqual({ sent: 1 });
    const burst = await env.api.post("/__test/data-sockets/push", {
      user_id: user.user_id,
      frames: ["a", { type: "b" }],
    });
    expect(burst.json).toEqual({ sent: 2 });
    await settle();
    expect(socket.frames).toEqual(["not json", "[1,2]", "a", '{"type":"b"}']);
    const closed = await env.api.post("/__test/data-sockets/close", {
      user_id: user.user_id,
      code: 1012,
    });
    expect(closed.json).toEqual({ closed: 1 });
    expect(await socket.closed).toBe(1012);
    await settle();
    expect((await counts()).json).toEqual({ open: 0, opened: 1 });
  });
});
