import { describe, expect, it } from "vitest";
import { FAMILIES } from "../src/families/index.js";
import { anonymousId, useTestService } from "./helpers.js";

const env = useTestService();

describe("routes for accounts only", () => {
  it.each([
    ["a valid anonymous session", "valid", 403, "ACCOUNT_REQUIRED", "Compte requis"],
    ["an unknown anonymous session", "unknown", 401, "ANONYMOUS_SESSION_INVALID", undefined],
    ["no credential", "none", 401, "INVALID_TOKEN", undefined],
  ] as const)("answer %s on every route", async (_name, kind, status, code, detail) => {
    const anon = kind === "valid" ? await anonymousId(env.url) : "no-such-session";
    const headers: Record<string, string> =
      kind === "none" ? {} : { "x-anonymous-session-id": anon };
    const routes = FAMILIES.flatMap((f) => f.routes?.(env.service.ctx) ?? []).filter(
      (r) => r.auth === "user",
    );
    expect(routes.map((r) => r.operation)).toEqual(
      expect.arrayContaining(["documents.list", "history.list", "history.link"]),
    );
    for (const route of routes) {
      const path = route.path.replace(/:[a-z_]+/g, "classic");
      const body = route.method === "GET" ? undefined : {};
      const answer = await env.api.call(route.method, path, body, headers);
      expect({
        operation: route.operation,
        status: answer.status,
        code: answer.json?.code,
      }).toEqual({ operation: route.operation, status, code });
      if (detail) expect(answer.json.detail).toBe(detail);
    }
  });
});
