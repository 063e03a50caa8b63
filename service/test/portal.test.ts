import { describe, expect, it } from "vitest";
import { claimsOf, useTestService } from "./helpers.js";

const env = useTestService();

async function portal(page: string, query: Record<string, string>) {
  const response = await fetch(`${env.url}/hub/${page}?${new URLSearchParams(query)}`, {
    redirect: "manual",
  });
  return {
    status: response.status,
    location: response.headers.get("location"),
    body: await response.text(),
  };
}

/** The pair the redirection carries after the callback. */
function pairAfter(location: string | null, callback: string) {
  expect(location?.startsWith(`${callback}/`)).toBe(true);
  const [access, refresh] = location!
    .slice(callback.length + 1)
    .split("/")
    .map(decodeURIComponent);
  return { access: access!, refresh: refresh! };
}

describe("the account portal's stand-in", () => {
  it.each(["login", "register"])(
    "%s sends the chosen account's new pair to the callback",
    async (page) => {
      await env.api.post("/__test/portal-account", { email: "ines@example.test" });
      const callback = "http://127.0.0.1:5171/hub-auth";
      const answer = await portal(page, { callback, scope: "orvane" });
      expect(answer.status).toBe(302);
      const { access, refresh } = pairAfter(answer.location, callback);
      expect(claimsOf(access)).toMatchObject({ sub: "ines@example.test", scope: "orvane" });
      // A working pair: the profile answers, and the refresh token renews it.
      const me = await env.api.get("/auth/me", { Authorization: `Bearer ${access}` });
      expect(me.json.user.email).toBe("ines@example.test");
      expect((await env.api.post("/auth/refresh-token", { refresh_token: refresh })).status).toBe(
        200,
      );
    },
  );

  it("signs in its own local account when no test chose one, the same one each time", async () => {
    const callback = "http://localhost:4173/desktop-auth/5170";
    const first = pairAfter(
      (await portal("login", { callback, scope: "orvane" })).location,
      callback,
    );
    const second = pairAfter(
      (await portal("login", { callback, scope: "orvane" })).location,
      callback,
    );
    expect(claimsOf(first.access).sub).toBe("praticien@orvane.local");
    expect(claimsOf(second.access).uid).toBe(claimsOf(first.access).uid);
  });

  it.each([
    ["a foreign site", { callback: "https://evil.example/steal", scope: "orvane" }],
    ["a page of another scheme", { callback: "javascript:alert(1)//127.0.0.1", scope: "orvane" }],
    [
      "a loopback address with credentials",
      { callback: "http://u:p@127.0.0.1:5170/x", scope: "orvane" },
    ],
    ["a callback that is no URL", { callback: "/hub-auth", scope: "orvane" }],
    ["no callback", { scope: "orvane" }],
    ["no scope", { callback: "http://127.0.0.1:5170/hub-auth" }],
    ["another scope", { callback: "http://127.0.0.1:5170/hub-auth", scope: "admin" }],
  ])("answers 400 without a token for %s", async (_name, query) => {
    const answer = await portal("login", query as Record<string, string>);
    expect(answer.status).toBe(400);
    expect(answer.location).toBeNull();
    expect(answer.body).not.toMatch(/eyJ/);
  });
});
