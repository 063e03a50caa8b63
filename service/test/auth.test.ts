import { createHmac } from "node:crypto";
import { readFileSync } from "node:fs";
import { connect } from "node:net";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { anonymousId, claimsOf, createUser, useTestService } from "./helpers.js";

const env = useTestService();

/** A token signed with the service's own key, with any header and claims. */
function forge(header: object, claims: object): string {
  const key = Buffer.from(
    readFileSync(join(env.service.dataDir, "jwt-signing.key"), "utf8").trim(),
    "base64",
  );
  const head = Buffer.from(JSON.stringify(header)).toString("base64url");
  const body = Buffer.from(JSON.stringify(claims)).toString("base64url");
  const sig = createHmac("sha256", key).update(`${head}.${body}`).digest("base64url");
  return `${head}.${body}.${sig}`;
}

describe("anonymous sessions", () => {
  it("gives a new unguessable id each time, accepted by the header afterwards", async () => {
    const a = await anonymousId(env.url);
    const b = await anonymousId(env.url);
    expect(a).not.toBe(b);
    expect(a.length).toBeGreaterThanOrEqual(32);
    // The profile is for accounts only; an anonymous session is still told apart from no session.
    expect((await env.api.get("/auth/me", { "x-anonymous-session-id": a })).status).toBe(403);
  });
});

describe("token refresh", () => {
  it("rotates the pair: the new one works, and the spent one still refreshes for a short while", async () => {
    const user = await createUser(env.url);
    const first = await env.api.post("/auth/refresh-token", { refresh_token: user.refresh_token });
    expect(first.status).toBe(200);
    expect(first.json).toMatchObject({
      access_token: expect.any(String),
      refresh_token: expect.any(String),
    });
    expect((await env.api.get("/auth/me", env.api.bearer(first.json.access_token))).status).toBe(
      200,
    );

    // As when the first answer was lost on the way: the client still holds the spent pair.
    const again = await env.api.post("/auth/refresh-token", { refresh_token: user.refresh_token });
    expect(again.status).toBe(200);
    expect(again.json.refresh_token).not.toBe(first.json.refresh_token);
    // The session itself stays usable with the newest pair.
    const next = await env.api.post("/auth/refresh-token", {
      refresh_token: first.json.refresh_token,
    });
    expect(next.status).toBe(200);
  });

  it("keeps the login session's scope and workspace in the refreshed token", async () => {
    const user = await createUser(env.url, { token_workspace: 0 });
    const refreshed = await env.api.post("/auth/refresh-token", {
      refresh_token: user.refresh_token,
    });
    const claims = claimsOf(refreshed.json.access_token);
    expect(claims).toMatchObject({
      uid: user.user_id,
      sub: user.email,
      pid: user.professional_id,
      wid: user.workspaces[0]!.id,
      scope: "orvane",
    });
  });

  it.each([
    ["malformed JSON", "{bad", 400, "INVALID_JSON"],
    ["a body that is not an object", "[1]", 400, "BODY_NOT_OBJECT"],
    ["no refresh_token", {}, 422, "MISSING_FIELD"],
    ["a refresh_token that is not text", { refresh_token: 5 }, 422, "MISSING_FIELD"],
    ["garbage", { refresh_token: "a.b.c" }, 401, "INVALID_TOKEN"],
  ])("answers %s with %i and its code", async (_name, body, status, code) => {
    const answer = await env.api.call("POST", "/auth/refresh-token", body);
    expect(answer.status).toBe(status);
    expect(answer.json.code).toBe(code);
    expect(answer.json.detail).toEqual(expect.any(String));
  });

  it("refuses an access token used as a refresh token, and a refresh token used as access", async () => {
    const user = await createUser(env.url);
    expect(
      (await env.api.post("/auth/refresh-token", { refresh_token: user.access_token })).status,
    ).toBe(401);
    expect((await env.api.get("/auth/me", env.api.bearer(user.refresh_token))).status).toBe(401);
  });
});

describe("token checks on every request", () => {
  it.each([
    [
      "a tampered payload",
      (t: string) => t.replace(/\.([^.]+)\./, (_m, p: string) => `.${p.slice(0, -2)}AA.`),
    ],
    ["a stripped signature", (t: string) => t.split(".").slice(0, 2).join(".") + "."],
    ["no Bearer scheme", (t: string) => t],
  ])("refuses %s", async (name, mangle) => {
    const user = await createUser(env.url);
    const headers =
      name === "no Bearer scheme"
        ? { Authorization: mangle(user.access_token) }
        : env.api.bearer(mangle(user.access_token));
    const answer = await env.api.get("/auth/me", headers);
    expect(answer.status).toBe(401);
    expect(answer.json.code).toBe("INVALID_TOKEN");
  });

  it("refuses an expired token and the 'none' algorithm, even with good claims", async () => {
    const expired = await createUser(env.url, { access_ttl_s: -5 });
    expect((await env.api.get("/auth/me", env.api.bearer(expired.access_token))).json).toEqual({
      code: "INVALID_TOKEN",
      detail: "Token expiré",
    });
    const claims = claimsOf((await createUser(env.url)).access_token);
    const unsigned =
      forge({ alg: "none", typ: "JWT" }, claims).split(".").slice(0, 2).join(".") + ".";
    expect((await env.api.get("/auth/me", env.api.bearer(unsigned))).status).toBe(401);
    const wrongAlg = forge({ alg: "HS512", typ: "JWT" }, claims);
    expect((await env.api.get("/auth/me", env.api.bearer(wrongAlg))).status).toBe(401);
    expect(
      (await env.api.get("/auth/me", env.api.bearer(forge({ alg: "HS256" }, claims)))).status,
    ).toBe(200);
  });

  it("never lets a bad token fall back to the anonymous session sent with it", async () => {
    const anon = await anonymousId(env.url);
    const answer = await env.api.get("/api/v1/workspaces?professional_id=x", {
      Authorization: "Bearer nope",
      "x-anonymous-session-id": anon,
    });
    expect(answer.status).toBe(401);
  });
});

describe("scope upgrade", () => {
  it("moves a token without scope to 'orvane', and later refreshes keep it", async () => {
    const user = await createUser(env.url, { scope: null });
    expect(claimsOf(user.access_token).scope).toBeUndefined();
    const upgraded = await env.api.post(
      "/auth/scope",
      { scope: "orvane" },
      env.api.bearer(user.access_token),
    );
    expect(upgraded.status).toBe(200);
    expect(claimsOf(upgraded.json.token).scope).toBe("orvane");
    const refreshed = await env.api.post("/auth/refresh-token", {
      refresh_token: user.refresh_token,
    });
    expect(claimsOf(refreshed.json.access_token).scope).toBe("orvane");
  });

  it.each([
    ["an unknown scope", { scope: "admin" }, true, 422],
    ["no scope", {}, true, 422],
    ["no token", { scope: "orvane" }, false, 401],
  ])("refuses %s", async (_name, body, withToken, status) => {
    const user = await createUser(env.url);
    const answer = await env.api.post(
      "/auth/scope",
      body,
      withToken ? env.api.bearer(user.access_token) : {},
    );
    expect(answer.status).toBe(status);
  });
});

describe("profile", () => {
  it("answers the user, the professional and the workspaces", async () => {
    const user = await createUser(env.url, {
      email: "dr.martin@example.test",
      first_name: "Claire",
      last_name: "Martin",
      avatar_url: "https://example.test/claire.png",
      workspaces: [
        { workspace_type: "personal", name: "Perso" },
        { workspace_type: "team", name: "Cabinet" },
      ],
    });
    const me = await env.api.get("/auth/me", env.api.bearer(user.access_token));
    expect(me.json).toEqual({
      user: { id: user.user_id, email: "dr.martin@example.test" },
      professional: {
        id: user.professional_id,
        first_name: "Claire",
        last_name: "Martin",
        profile_picture_url: "https://example.test/claire.png",
      },
      workspaces: [
        { id: user.workspaces[0]!.id, name: "Perso", workspace_type: "personal" },
        { id: user.workspaces[1]!.id, name: "Cabinet", workspace_type: "team" },
      ],
    });
  });
});

describe("requests outside the API", () => {
  it.each([
    ["GET", "/nothing-here", 404, "NOT_FOUND"],
    ["POST", "/api/v1/workspaces/%E0%A4%A/connect", 404, "NOT_FOUND"],
    ["DELETE", "/auth/me", 405, "METHOD_NOT_ALLOWED"],
  ])("%s %s answers %i", async (method, path, status, code) => {
    const answer = await env.api.call(method, path);
    expect(answer.status).toBe(status);
    expect(answer.json.code).toBe(code);
  });

  it.each([
    ["a request", ""],
    ["a socket upgrade", "Upgrade: websocket\r\nConnection: Upgrade\r\n"],
  ])("answers %s whose target is no URL with 400, and goes on serving", async (_name, extra) => {
    const statusLine = await new Promise<string>((resolve, reject) => {
      const socket = connect(env.service.port, "127.0.0.1", () =>
        socket.write(`GET http://[ HTTP/1.1\r\nHost: localhost\r\n${extra}\r\n`),
      );
      socket.once("data", (data) => {
        resolve(String(data).split("\r\n")[0] ?? "");
        socket.destroy();
      });
      socket.once("error", reject);
    });
    expect(statusLine).toMatch(/^HTTP\/1\.1 400 /);
    expect((await env.api.call("GET", "/nothing-here")).status).toBe(404);
  });

  it("refuses a body over 1 MiB", async () => {
    const answer = await env.api.call("POST", "/auth/refresh-token", {
      refresh_token: "x".repeat(1_100_000),
    });
    expect(answer.status).toBe(413);
  });

  it("counts a body cut off by the client as the client's failure, and goes on serving", async () => {
    const socket = connect(env.service.port, "127.0.0.1");
    socket.on("error", () => {});
    socket.write(
      "POST /auth/refresh-token HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000\r\n\r\n{",
    );
    await new Promise((r) => setTimeout(r, 100));
    socket.destroy();
    await new Promise((r) => setTimeout(r, 100));
    const log = (await env.api.get("/__test/requests?operation=auth.refresh")).json;
    expect(log.requests.map((r: { status: number }) => r.status)).toEqual([400]);
    expect((await env.api.call("GET", "/nothing-here")).status).toBe(404);
  });

  it("lets allowed page origins call with credentials, and no others", async () => {
    const preflight = async (origin: string) =>
      (
        await fetch(`${env.url}/auth/me`, {
          method: "OPTIONS",
          headers: { Origin: origin, "Access-Control-Request-Headers": "authorization" },
        })
      ).headers;
    for (const origin of ["orvane://localhost", "http://localhost:5173", "http://127.0.0.1:4000"]) {
      const headers = await preflight(origin);
      expect(headers.get("access-control-allow-origin")).toBe(origin);
      expect(headers.get("access-control-allow-credentials")).toBe("true");
      expect(headers.get("access-control-allow-headers")).toMatch(/x-anonymous-session-id/i);
    }
    for (const origin of [
      "https://evil.example",
      "http://localhost.evil.example:80",
      "http://localhost:80x",
    ]) {
      expect((await preflight(origin)).get("access-control-allow-origin")).toBeNull();
    }
  });
});
