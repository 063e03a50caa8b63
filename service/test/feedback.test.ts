import { describe, expect, it } from "vitest";
import { anonymousId, createUser, http, useTestService } from "./helpers.js";

const env = useTestService();

const REPORTS = "/api/v1/webhook/reports";

function report(extra: object = {}) {
  return {
    report_type: "bug",
    context: "La dictée s’arrête après « Bonjour ».",
    occurred_at: "2026-03-02T08:15:00.123Z",
    environment: "PROD",
    application: "orvane",
    interface: "desktop",
    title: "La dictée s’arrête",
    ...extra,
  };
}

async function kept() {
  return (await env.api.get("/__test/feedback-reports")).json.reports as {
    report: Record<string, unknown>;
    sender: Record<string, unknown>;
  }[];
}

describe("feedback reports", () => {
  it("keeps each report as sent, key order included, with the sender its headers name", async () => {
    const user = await createUser(env.url, { email: "dr.martin@example.test" });
    const anonId = await anonymousId(env.url);
    const cases: [string, Record<string, string>, object][] = [
      ["bearer", env.api.bearer(user.access_token), { kind: "user", user_id: user.user_id }],
      // A bearer wins over an anonymous id sent with it.
      [
        "bearer and anonymous id",
        { ...env.api.bearer(user.access_token), "x-anonymous-session-id": anonId },
        { kind: "user", email: "dr.martin@example.test" },
      ],
      [
        "anonymous id",
        { "x-anonymous-session-id": anonId },
        { kind: "anonymous", anon_id: anonId },
      ],
      ["unknown anonymous id", { "x-anonymous-session-id": "inconnu" }, { kind: "none" }],
      ["no header", {}, { kind: "none" }],
    ];
    for (const [name, headers, sender] of cases) {
      const body = report({ title: name, professional_id: " PRO-1 ", workspace_id: "ws-1" });
      const answer = await http(env.url).post(REPORTS, body, headers);
      expect(answer.status, name).toBe(201);
      const last = (await kept()).at(-1)!;
      expect(Object.keys(last.report), name).toEqual(Object.keys(body));
      expect(last.report, name).toEqual(body);
      expect(last.sender, name).toMatchObject(sender);
    }
  });

  it("refuses a bearer that does not hold and a report it cannot read, and keeps nothing", async () => {
    const anonId = await anonymousId(env.url);
    const before = await kept();
    const cases: [string, string | object, Record<string, string>, number][] = [
      ["forged bearer", report(), env.api.bearer("abc.def.ghi"), 401],
      [
        "forged bearer beside a valid anonymous id",
        report(),
        { ...env.api.bearer("abc.def.ghi"), "x-anonymous-session-id": anonId },
        401,
      ],
      ["authorisation without a bearer", report(), { Authorization: "Basic eDp5" }, 401],
      ["not JSON", "{report_type: bug", {}, 400],
      ["a list", [report()], {}, 400],
      ["no body", "", {}, 422],
      ["unknown kind", report({ report_type: "complaint" }), {}, 422],
      ["empty message", report({ context: "  " }), {}, 422],
      ["message not a text", report({ context: 12 }), {}, 422],
    ];
    for (const [name, body, headers, status] of cases) {
      const answer = await env.api.call("POST", REPORTS, body, headers);
      expect(answer.status, name).toBe(status);
      expect(answer.json?.detail, name).toEqual(expect.any(String));
    }
    expect(await kept()).toEqual(before);
  });
});
