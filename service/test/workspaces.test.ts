import { describe, expect, it } from "vitest";
import { claimsOf, createUser, useTestService } from "./helpers.js";

const env = useTestService();

const twoWorkspaces = {
  workspaces: [
    { workspace_type: "team", name: "Cabinet" },
    { workspace_type: "personal", name: "Perso" },
  ],
};

describe("workspace list", () => {
  it("lists the professional's workspaces in creation order", async () => {
    const user = await createUser(env.url, twoWorkspaces);
    const answer = await env.api.get(
      `/api/v1/workspaces?professional_id=${encodeURIComponent(user.professional_id)}`,
      env.api.bearer(user.access_token),
    );
    expect(answer.status).toBe(200);
    expect(answer.json.workspaces.map((w: { name: string }) => w.name)).toEqual([
      "Cabinet",
      "Perso",
    ]);
  });

  it.each([
    ["another professional's list", (pid: string) => `?professional_id=${pid}x`, 403],
    ["no professional id", () => "", 422],
  ])("refuses %s", async (_name, query, status) => {
    const user = await createUser(env.url);
    const answer = await env.api.get(
      `/api/v1/workspaces${query(user.professional_id)}`,
      env.api.bearer(user.access_token),
    );
    expect(answer.status).toBe(status);
  });
});

describe("workspace connection", () => {
  it("gives a token of the chosen workspace, which later refreshes keep", async () => {
    const user = await createUser(env.url, twoWorkspaces);
    const target = user.workspaces[1]!;
    const answer = await env.api.post(
      `/api/v1/workspaces/${encodeURIComponent(target.id)}/connect`,
      undefined,
      env.api.bearer(user.access_token),
    );
    expect(answer.status).toBe(200);
    expect(claimsOf(answer.json.access_token)).toMatchObject({ wid: target.id, scope: "orvane" });
    const refreshed = await env.api.post("/auth/refresh-token", {
      refresh_token: user.refresh_token,
    });
    expect(claimsOf(refreshed.json.access_token).wid).toBe(target.id);
  });

  it("does not connect to a workspace of another professional", async () => {
    const owner = await createUser(env.url);
    const intruder = await createUser(env.url);
    const answer = await env.api.post(
      `/api/v1/workspaces/${owner.workspaces[0]!.id}/connect`,
      undefined,
      env.api.bearer(intruder.access_token),
    );
    expect(answer.status).toBe(404);
    expect(answer.json.code).toBe("WORKSPACE_NOT_FOUND");
  });

  it("is closed to anonymous sessions", async () => {
    const owner = await createUser(env.url);
    const anon = (await env.api.post("/auth/sessions/anonymous")).json.anon_id;
    const answer = await env.api.post(
      `/api/v1/workspaces/${owner.workspaces[0]!.id}/connect`,
      undefined,
      {
        "x-anonymous-session-id": anon,
      },
    );
    expect(answer.status).toBe(403);
  });
});
