import { describe, expect, it } from "vitest";
import { createUser, useTestService, type TestUser } from "./helpers.js";

const env = useTestService();

const SLOT = "/api/v1/voice-recognition/occupancy";

function claim(workstation: string, extra: object = {}) {
  return {
    workstation_id: workstation,
    workstation_kind: workstation === "ws-tauri" ? "tauri" : "web-desktop",
    mode: "dictation",
    surface: "out-of-app",
    activity_id: `act-${workstation}`,
    ...extra,
  };
}

function slots(user: TestUser) {
  const auth = env.api.bearer(user.access_token);
  return {
    get: (slot = "classic") => env.api.call("GET", `${SLOT}/${slot}`, undefined, auth),
    put: (body: unknown, slot = "classic") => env.api.call("PUT", `${SLOT}/${slot}`, body, auth),
    release: (workstation: string, slot = "classic") =>
      env.api.call(
        "DELETE",
        `${SLOT}/${slot}?workstation_id=${encodeURIComponent(workstation)}`,
        undefined,
        auth,
      ),
  };
}

describe("occupancy", () => {
  it("grants a free slot, refuses another workstation with the holder, and lets a steal take it", async () => {
    const api = slots(await createUser(env.url));
    expect((await api.get()).json).toEqual({ occupant: null });

    const first = await api.put(claim("ws-tauri"));
    expect(first.status).toBe(200);
    expect(first.json).toEqual({ occupant: claim("ws-tauri") });
    expect((await api.get()).json).toEqual({ occupant: claim("ws-tauri") });

    const refused = await api.put(claim("ws-web-desktop"));
    expect(refused.status).toBe(409);
    expect(refused.json).toMatchObject({ code: "OCCUPANCY_CONFLICT", occupant: claim("ws-tauri") });
    expect(refused.json.detail).toEqual(expect.any(String));

    // The same workstation claims again (another device of the same kind, or a new activity).
    const again = await api.put(claim("ws-tauri", { activity_id: "act-2" }));
    expect(again.status).toBe(200);

    const stolen = await api.put(claim("ws-web-desktop", { steal: true }));
    expect(stolen.json).toEqual({ occupant: claim("ws-web-desktop") });
    expect((await api.get()).json.occupant.workstation_id).toBe("ws-web-desktop");
  });

  it("frees a slot only for its holder, and answers 204 either way", async () => {
    const api = slots(await createUser(env.url));
    await api.put(claim("ws-web-desktop"));
    expect((await api.release("ws-tauri")).status).toBe(204);
    expect((await api.get()).json.occupant.workstation_id).toBe("ws-web-desktop");
    expect((await api.release("ws-web-desktop")).status).toBe(204);
    expect((await api.get()).json).toEqual({ occupant: null });
    expect((await api.release("ws-web-desktop")).status).toBe(204);
  });

  it("keeps the slots apart, and each account's apart", async () => {
    const mine = slots(await createUser(env.url));
    const theirs = slots(await createUser(env.url));
    await mine.put(claim("ws-tauri", { mode: "consultation" }), "ambient");
    expect((await mine.get("classic")).json).toEqual({ occupant: null });
    expect((await theirs.get("ambient")).json).toEqual({ occupant: null });
    expect((await theirs.put(claim("ws-web-desktop"), "ambient")).status).toBe(200);
    expect((await theirs.release("ws-tauri", "ambient")).status).toBe(204);
    expect((await mine.get("ambient")).json.occupant.workstation_id).toBe("ws-tauri");
  });

  it.each([
    ["an unknown slot", "GET", "night", undefined, "UNKNOWN_SLOT"],
    ["an unknown slot on a claim", "PUT", "night", claim("ws-tauri"), "UNKNOWN_SLOT"],
    [
      "a claim without workstation",
      "PUT",
      "classic",
      { ...claim("x"), workstation_id: "" },
      "MISSING_FIELD",
    ],
    ["an unknown mode", "PUT", "classic", claim("x", { mode: "chant" }), "MISSING_FIELD"],
    ["an unknown surface", "PUT", "classic", claim("x", { surface: "ailleurs" }), "MISSING_FIELD"],
    ["a steal that is no boolean", "PUT", "classic", claim("x", { steal: "yes" }), "MISSING_FIELD"],
    ["a claim that is no object", "PUT", "classic", [claim("x")], "BODY_NOT_OBJECT"],
    ["a release without workstation", "DELETE", "classic", undefined, "MISSING_FIELD"],
  ])("refuses %s", async (_name, method, slot, body, code) => {
    const user = await createUser(env.url);
    const answer = await env.api.call(
      method,
      `${SLOT}/${slot}`,
      body,
      env.api.bearer(user.access_token),
    );
    expect(answer.json.code).toBe(code);
    expect(answer.status).toBe(code === "BODY_NOT_OBJECT" ? 400 : 422);
    expect((await slots(user).get()).json).toEqual({ occupant: null });
  });

  it("answers the test controls by operation name", async () => {
    const api = slots(await createUser(env.url));
    await env.api.post("/__test/faults", { operation: "occupancy.claim", status: 502, body: null });
    expect((await api.put(claim("ws-tauri"))).status).toBe(502);
    expect((await api.put(claim("ws-tauri"))).status).toBe(200);
    const { requests } = (await env.api.get("/__test/requests?operation=occupancy.claim")).json;
    expect(requests.map((r: { status: number }) => r.status)).toEqual([502, 200]);
  });
});
