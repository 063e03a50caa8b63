import { setTimeout as realSleep } from "node:timers/promises";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "./auth-store";
import { decodeAccessToken } from "./claims";
import { freshAccount, signedIn } from "./testing/account";
import { seenByService, testService } from "./testing/service";
import { connectPreferredWorkspace } from "./workspaces";

beforeEach(freshAccount);
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const connectedWorkspace = () => decodeAccessToken(AuthStore.getState().accessToken!)?.wid;

/** Team, personal, team; the token names `tokenWorkspace` (an index) when given. */
async function threeWorkspaces(tokenWorkspace?: number) {
  const user = await signedIn({
    workspaces: [
      { workspace_type: "team", name: "Cabinet" },
      { workspace_type: "PERSONAL", name: "Perso" },
      { workspace_type: "team", name: "Clinique" },
    ],
    token_workspace: tokenWorkspace,
  });
  return { user, ids: user.workspaces.map((w) => w.id) };
}

describe("connectPreferredWorkspace", () => {
  it("connects the stored choice even when the token names another", async () => {
    const { ids } = await threeWorkspaces(2);
    localStorage.setItem("orvane-workspace-id", ids[0]!);
    await connectPreferredWorkspace();
    expect(connectedWorkspace()).toBe(ids[0]);
    expect(localStorage.getItem("orvane-workspace-id")).toBe(ids[0]);
  });

  it("prefers the token's workspace to the personal one", async () => {
    const { ids } = await threeWorkspaces(2);
    await connectPreferredWorkspace();
    expect(connectedWorkspace()).toBe(ids[2]);
  });

  it("takes the personal workspace when nothing else is known, and keeps the refresh token", async () => {
    const { user, ids } = await threeWorkspaces();
    await connectPreferredWorkspace();
    expect(connectedWorkspace()).toBe(ids[1]);
    expect(AuthStore.getState().refreshToken).toBe(user.refresh_token);
  });

  it("lists from the profile when the list fails or reads empty", async () => {
    const { ids } = await threeWorkspaces();
    await testService.fail("workspaces.list", 200, { items: [] });
    await connectPreferredWorkspace();
    expect(await seenByService()).toEqual([
      "workspaces.list 200",
      "auth.me 200",
      "workspaces.connect 200",
    ]);
    expect(connectedWorkspace()).toBe(ids[1]);
  });

  it.each([
    ["a failed connection", 500, { detail: "panne" }],
    ["an answer without token", 200, { ok: true }],
  ])("leaves the session as it was after %s", async (_name, status, body) => {
    const { user } = await threeWorkspaces();
    await testService.fail("workspaces.connect", status, body);
    await connectPreferredWorkspace();
    expect(AuthStore.getState().accessToken).toBe(user.access_token);
    expect(localStorage.getItem("orvane-workspace-id")).toBeNull();
  });

  it("shares one connection among concurrent callers", async () => {
    await threeWorkspaces();
    await Promise.all([connectPreferredWorkspace(), connectPreferredWorkspace()]);
    const seen = await seenByService();
    expect(seen.filter((s) => s.startsWith("workspaces.connect"))).toHaveLength(1);
  });

  it("gives up after 9 s and discards a connection that answers later", async () => {
    const { user } = await threeWorkspaces();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const connectSent = () => fetchSpy.mock.calls.some(([url]) => String(url).endsWith("/connect"));
    await testService.delay("workspaces.list", 200);
    await testService.delay("workspaces.connect", 60_000); // held until the reset below

    let done = false;
    const connecting = connectPreferredWorkspace().then(() => (done = true));
    // Two seconds pass while the list is on its way, so that the connection's own 8 s limit
    // falls after the 9 s bound.
    await vi.advanceTimersByTimeAsync(2_000);
    while (!connectSent()) await realSleep(20);
    await vi.advanceTimersByTimeAsync(6_500);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(600);
    await connecting;
    expect(AuthStore.getState().accessToken).toBe(user.access_token);

    await testService.reset(); // the held connection answers now, with a token
    while (!(await seenByService()).includes("workspaces.connect 200")) await realSleep(20);
    await vi.advanceTimersByTimeAsync(0);
    await realSleep(50);
    expect(AuthStore.getState().accessToken).toBe(user.access_token);
    expect(localStorage.getItem("orvane-workspace-id")).toBeNull();
  });

  it.each([
    ["a sign-out", () => AuthStore.getState().logout()],
    [
      "another account's sign-in",
      async () => {
        const other = await testService.createUser();
        AuthStore.getState().initializeFromTokens(other.access_token, other.refresh_token);
      },
    ],
  ])("installs nothing after %s during the connection", async (_name, change) => {
    await threeWorkspaces();
    await testService.delay("workspaces.connect", 300);
    const connecting = connectPreferredWorkspace();
    while (!(await seenByService()).includes("workspaces.list 200")) await realSleep(20);
    await change();
    const after = AuthStore.getState();
    await connecting;
    expect(AuthStore.getState()).toEqual(after);
    expect(localStorage.getItem("orvane-workspace-id")).toBeNull();
  });

  it("does nothing without an access token or a professional id", async () => {
    await connectPreferredWorkspace();
    await signedIn();
    AuthStore.setState({ accessToken: "not-a-token", user: { email: "x@y.z" } });
    await connectPreferredWorkspace();
    expect(await seenByService()).toEqual([]);
  });
});
