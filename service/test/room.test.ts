import { describe, expect, it } from "vitest";
import {
  anonymousId,
  createUser,
  startTestService,
  useTestService,
  VoiceClient,
  type TestUser,
} from "./helpers.js";

const env = useTestService();

const REASON = "Ce compte est utilisé sur un autre appareil du même type.";

type Device = "desktop" | "web" | "mobile";

/** A second device of the account: a token of its own, as a sign-in on a phone would give. */
async function signInAgain(user: TestUser): Promise<string> {
  const answer = await env.api.post(`/__test/users/${user.user_id}/sign-in`);
  expect(answer.status).toBe(200);
  return answer.json.access_token as string;
}

async function openRoom(
  user: TestUser,
  device: Device,
  instance: string,
  { base = env.url, token = user.access_token, track = true } = {},
): Promise<VoiceClient> {
  const client = await VoiceClient.open(base, {
    device,
    device_instance: instance,
    token,
    session: user.professional_id,
  });
  if (track) env.track(client);
  return client;
}

/** Resolves once the service has handled everything this socket sent and its answers are in. */
async function settled(client: VoiceClient): Promise<void> {
  client.send({ type: "settle_probe" });
  await client.next("error");
}

/** Top-level fields of a room message (they travel beside `type`, not in `data`). */
function fields(message: { type: string }): Record<string, unknown> {
  return message as unknown as Record<string, unknown>;
}

function roomMessages(client: VoiceClient) {
  return client
    .pending()
    .filter((m) => m.type.startsWith("peer_") || m.type === "session_superseded");
}

describe("joining the account room", () => {
  it("lets a signed-in caller in with its own professional id, and tells it who is there", async () => {
    const user = await createUser(env.url);
    const desktop = await openRoom(user, "desktop", "inst-desktop");
    expect(fields(await desktop.next("peer_state"))).toEqual({
      type: "peer_state",
      roles: [],
      devices: [],
    });

    const phone = await openRoom(user, "mobile", "inst-phone", {
      token: await signInAgain(user),
    });
    expect(fields(await phone.next("peer_state"))).toEqual({
      type: "peer_state",
      roles: ["host"],
      devices: ["desktop"],
    });
    expect(fields(await desktop.next("peer_connected"))).toEqual({
      type: "peer_connected",
      role: "mobile",
      device: "mobile",
    });
  });

  it.each([
    ["an anonymous session", "anonymous"],
    ["another account's professional id", "other"],
    ["an empty session", "empty"],
  ])("refuses %s with ROOM_ACCESS_DENIED and closes with 1008", async (_name, caller) => {
    const owner = await createUser(env.url);
    const intruder = await createUser(env.url);
    const watcher = await openRoom(owner, "desktop", "inst-owner");
    await watcher.next("peer_state");

    const query: Record<string, string> =
      caller === "anonymous"
        ? { device: "mobile", anon_session_id: await anonymousId(env.url) }
        : { device: "mobile", token: intruder.access_token };
    query.session = caller === "empty" ? "" : owner.professional_id;
    const refused = await VoiceClient.open(env.url, query);
    expect((await refused.next("error")).data.code).toBe("ROOM_ACCESS_DENIED");
    expect((await refused.closed).code).toBe(1008);

    // The account's room never heard of it.
    await settled(watcher);
    expect(roomMessages(watcher)).toEqual([]);
  });
});

describe("leaving the room", () => {
  it("reports a device kind gone only when its last socket closes", async () => {
    const user = await createUser(env.url);
    const desktop = await openRoom(user, "desktop", "inst-desktop");
    const tabs = [
      await openRoom(user, "web", "inst-browser", { track: false }),
      await openRoom(user, "web", "inst-browser", { track: false }),
    ];
    await desktop.next("peer_state");
    await desktop.next("peer_connected");
    await desktop.next("peer_connected");

    tabs[0]!.close();
    await tabs[0]!.closed;
    await settled(desktop);
    expect(roomMessages(desktop)).toEqual([]);

    tabs[1]!.close();
    expect(fields(await desktop.next("peer_disconnected"))).toEqual({
      type: "peer_disconnected",
      role: "host",
      device: "web",
    });
  });

  it("counts a socket the heartbeat ended as gone", async () => {
    const service = await startTestService({ wsPingS: 1 });
    try {
      const user = await createUser(service.url);
      const desktop = await openRoom(user, "desktop", "inst-desktop", { base: service.url });
      const phone = await VoiceClient.open(
        service.url,
        {
          device: "mobile",
          device_instance: "inst-phone",
          token: user.access_token,
          session: user.professional_id,
        },
        { autoPong: false },
      );
      await desktop.next("peer_connected");
      expect((await phone.closed).code).toBe(1006);
      expect(fields(await desktop.next("peer_disconnected"))).toMatchObject({
        role: "mobile",
        device: "mobile",
      });
      desktop.close();
    } finally {
      await service.stop();
    }
  });
});

describe("relay between the devices of an account", () => {
  it("hands the payload, without its type, to the account's other room sockets only", async () => {
    const user = await createUser(env.url);
    const stranger = await createUser(env.url);
    const desktop = await openRoom(user, "desktop", "inst-desktop");
    const web = await openRoom(user, "web", "inst-web");
    const phone = await openRoom(user, "mobile", "inst-phone");
    const strangerDesktop = await openRoom(stranger, "desktop", "inst-stranger");
    for (const client of [desktop, web, phone, strangerDesktop]) await settled(client);

    phone.send({ type: "relay", kind: "caret_request" });
    desktop.send({
      type: "relay",
      kind: "caret_context",
      detected: true,
      preview: "Patient vu ce jour.",
      fieldLen: 19,
    });
    await settled(phone);
    await settled(desktop);

    expect(fields(await desktop.next("peer_event"))).toEqual({
      type: "peer_event",
      from_role: "mobile",
      payload: { kind: "caret_request" },
    });
    expect(fields(await web.next("peer_event")).from_role).toBe("mobile");
    const caret = {
      type: "peer_event",
      from_role: "host",
      payload: {
        kind: "caret_context",
        detected: true,
        preview: "Patient vu ce jour.",
        fieldLen: 19,
      },
    };
    expect(fields(await phone.next("peer_event"))).toEqual(caret);
    expect(fields(await web.next("peer_event"))).toEqual(caret);

    // Neither the sender nor another account receives anything.
    await settled(strangerDesktop);
    for (const client of [desktop, phone, strangerDesktop]) {
      expect(client.pending().filter((m) => m.type === "peer_event")).toEqual([]);
    }
    expect((await env.api.get("/__test/relays")).json).toEqual({
      relays: { caret_request: 1, caret_context: 1 },
    });
    await env.api.post("/__test/reset");
    expect((await env.api.get("/__test/relays")).json).toEqual({ relays: {} });
  });

  it("answers a relay on a socket outside any room with an error and relays nothing", async () => {
    const user = await createUser(env.url);
    const desktop = await openRoom(user, "desktop", "inst-desktop");
    const plain = env.track(
      await VoiceClient.open(env.url, { device: "mobile", token: user.access_token }),
    );
    plain.send({ type: "relay", kind: "caret_request" });
    expect((await plain.next("error")).data.code).toBe("ROOM_REQUIRED");
    expect(plain.ws.readyState).toBe(plain.ws.OPEN);

    await settled(desktop);
    expect(desktop.pending().filter((m) => m.type === "peer_event")).toEqual([]);
    expect((await env.api.get("/__test/relays")).json).toEqual({ relays: {} });
  });
});

describe("a newer device of the same kind", () => {
  it.each<[string, Device, string, boolean]>([
    ["another installation of the same kind", "desktop", "inst-new", true],
    ["the same installation again", "desktop", "inst-old", false],
    ["another kind of device", "mobile", "inst-new", false],
  ])("with %s: superseded %s", async (_name, device, instance, superseded) => {
    const user = await createUser(env.url);
    const older = await openRoom(user, "desktop", "inst-old");
    await older.next("peer_state");
    const newer = await openRoom(user, device, instance);
    await newer.next("peer_state");
    await settled(older);
    await settled(newer);

    const notices = older.pending().filter((m) => m.type === "session_superseded");
    expect(notices.map(fields)).toEqual(
      superseded
        ? [{ type: "session_superseded", role: "host", reason: REASON, device_instance: instance }]
        : [],
    );
    expect(newer.pending().filter((m) => m.type === "session_superseded")).toEqual([]);
    // The service closes nothing itself: the older page decides.
    expect(older.ws.readyState).toBe(older.ws.OPEN);
  });
});
