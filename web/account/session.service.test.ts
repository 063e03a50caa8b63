import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "./auth-store";
import { bootstrapAccountStorage } from "./bootstrap";
import { decodeAccessToken } from "./claims";
import {
  createAndStoreAnonymousSession,
  ensureAnonymousSession,
  requestAnonymousSession,
} from "./anonymous-session";
import { fetchCurrentUser, settleAuthAtStartup } from "./session";
import { refreshTokens, upgradeTokenScope } from "./token-refresh";
import { freshAccount, signedIn } from "./testing/account";
import { seenByService, testService } from "./testing/service";
import { useSessionBootstrap } from "./use-session-bootstrap";

beforeEach(freshAccount);

async function signInAnother(): Promise<void> {
  const other = await testService.createUser();
  AuthStore.getState().initializeFromTokens(other.access_token, other.refresh_token);
}

describe("refreshTokens", () => {
  it("installs the new pair and reads the user from it", async () => {
    const user = await signedIn({ first_name: "Inès" });
    expect(await refreshTokens()).toBe("refreshed");
    const state = AuthStore.getState();
    expect(state.accessToken).not.toBe(user.access_token);
    expect(state.refreshToken).not.toBe(user.refresh_token);
    expect(state.user).toMatchObject({ id: user.user_id, email: user.email, scope: "orvane" });
  });

  it("without a refresh token gives session-expired and leaves the record alone", async () => {
    await signedIn();
    AuthStore.setState({ refreshToken: null });
    const before = AuthStore.getState();
    expect(await refreshTokens()).toBe("session-expired");
    expect(AuthStore.getState()).toEqual(before);
    expect(await seenByService()).toEqual([]);
  });

  it.each([
    ["a 500", 500, { detail: "panne" }],
    ["an answer that is not JSON", 200, "<html>"],
    ["an answer without its refresh token", 200, { access_token: "a.b.c" }],
    ["an answer with empty tokens", 200, { access_token: "", refresh_token: "" }],
  ])("is unavailable on %s, and keeps both tokens", async (_name, status, body) => {
    const user = await signedIn();
    await testService.fail("auth.refresh", status, body);
    expect(await refreshTokens()).toBe("unavailable");
    expect(AuthStore.getState()).toMatchObject({
      accessToken: user.access_token,
      refreshToken: user.refresh_token,
      isAuthenticated: true,
    });
  });

  it.each([
    ["a sign-out", false, () => AuthStore.getState().logout()],
    ["another account's sign-in", false, signInAnother],
    ["another account's sign-in", true, signInAnother],
  ])(
    "keeps what %s put in the record while the refresh was on its way (refused: %s)",
    async (_name, refused, change) => {
      await signedIn();
      await testService.delay("auth.refresh", 300);
      if (refused) await testService.fail("auth.refresh", 401);
      const refreshing = refreshTokens();
      await change();
      const after = AuthStore.getState();
      expect(await refreshing).toBe("unavailable");
      expect(AuthStore.getState()).toEqual(after);
    },
  );

  it("installs no upgraded token after a sign-out during the scope upgrade", async () => {
    await signedIn({ scope: null });
    await testService.delay("auth.scope", 300);
    const upgrading = upgradeTokenScope();
    AuthStore.getState().logout();
    await upgrading;
    expect(AuthStore.getState()).toMatchObject({ accessToken: null, isAuthenticated: false });
  });

  it("signs out when the service refuses the refresh (403)", async () => {
    await signedIn();
    localStorage.setItem("orvane-workspace-id", "w1");
    await testService.fail("auth.refresh", 403, { detail: "refusé" });
    expect(await refreshTokens()).toBe("session-expired");
    expect(AuthStore.getState()).toMatchObject({ isAuthenticated: false, refreshToken: null });
    expect(localStorage.getItem("orvane-workspace-id")).toBeNull();
  });

  it("spends the refresh token once for concurrent callers", async () => {
    await signedIn();
    const outcomes = await Promise.all([refreshTokens(), refreshTokens(), refreshTokens()]);
    expect(outcomes).toEqual(["refreshed", "refreshed", "refreshed"]);
    expect(await seenByService()).toEqual(["auth.refresh 200"]);
  });

  it("moves a refreshed token without scope to the application's scope", async () => {
    await signedIn({ scope: null });
    expect(await refreshTokens()).toBe("refreshed");
    expect(await seenByService()).toEqual(["auth.refresh 200", "auth.scope 200"]);
    expect(decodeAccessToken(AuthStore.getState().accessToken!)?.scope).toBe("orvane");
    // From now on the session has the scope: no more upgrades.
    await testService.reset();
    await refreshTokens();
    expect(await seenByService()).toEqual(["auth.refresh 200"]);
  });

  it("keeps a token's scope when the upgrade fails", async () => {
    await signedIn({ scope: null });
    await testService.fail("auth.scope", 500);
    expect(await refreshTokens()).toBe("refreshed");
    expect(decodeAccessToken(AuthStore.getState().accessToken!)?.scope).toBeUndefined();
  });
});

describe("anonymous sessions", () => {
  it("keeps the new id in the record and in web storage", async () => {
    const id = await createAndStoreAnonymousSession();
    expect(id).toEqual(expect.any(String));
    expect(AuthStore.getState().anonId).toBe(id);
    expect(localStorage.getItem("anon_id")).toBe(id);
    expect((await testService.anonymousSessions()).map((s) => s.id)).toContain(id);
  });

  it("reuses the id held in web storage", async () => {
    localStorage.setItem("anon_id", "déjà-là");
    expect(await ensureAnonymousSession()).toBe("déjà-là");
    expect(AuthStore.getState().anonId).toBe("déjà-là");
    expect(await seenByService()).toEqual([]);
  });

  it.each([
    ["a refusal", 503, null, "Création de session anonyme échouée (503)"],
    [
      "an answer without id",
      200,
      { id: "x" },
      "Réponse de session anonyme invalide (anon_id manquant)",
    ],
    [
      "an answer that is not JSON",
      200,
      "ok",
      "Réponse de session anonyme invalide (anon_id manquant)",
    ],
  ])("reports %s", async (_name, status, body, text) => {
    await testService.fail("auth.anonymous", status, body);
    await expect(requestAnonymousSession()).rejects.toThrow(text);
  });

  it("is kept across a logout", async () => {
    const id = await ensureAnonymousSession();
    await signedIn();
    AuthStore.getState().logout();
    expect(AuthStore.getState()).toMatchObject({ isAuthenticated: false, anonId: id });
  });
});

describe("profile", () => {
  it("merges the profile into the user", async () => {
    await signedIn({
      first_name: "Inès",
      last_name: "Garnier",
      avatar_url: "https://x.test/a.png",
    });
    await fetchCurrentUser();
    expect(AuthStore.getState().user).toMatchObject({
      firstName: "Inès",
      lastName: "Garnier",
      avatar: "https://x.test/a.png",
    });
  });

  it("stays with the user's later tokens, and only with that user's", async () => {
    const user = await signedIn({ first_name: "Inès" });
    await fetchCurrentUser();
    await refreshTokens();
    expect(AuthStore.getState().user).toMatchObject({ id: user.user_id, firstName: "Inès" });
    const other = await testService.createUser({ first_name: "Paul" });
    AuthStore.getState().setTokens(other.access_token, other.refresh_token);
    expect(AuthStore.getState().user?.firstName).toBeUndefined();
  });

  it("never gives one user's profile to the account that replaced it during the fetch", async () => {
    await signedIn({ first_name: "Inès" });
    await testService.delay("auth.me", 300);
    const fetching = fetchCurrentUser();
    const other = await testService.createUser({ first_name: "Paul" });
    AuthStore.getState().setTokens(other.access_token, other.refresh_token);
    await fetching;
    expect(AuthStore.getState().user).toMatchObject({ id: other.user_id });
    expect(AuthStore.getState().user?.firstName).toBeUndefined();
  });

  it("keeps what it had when the profile is empty or fails", async () => {
    const user = await signedIn({ first_name: "Inès" });
    await testService.fail("auth.me", 200, { user: {}, professional: { first_name: "" } });
    await fetchCurrentUser();
    expect(AuthStore.getState().user).toMatchObject({ email: user.email });
    expect(AuthStore.getState().user?.firstName).toBeUndefined();

    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await testService.fail("auth.me", 500);
    await fetchCurrentUser();
    expect(warn).toHaveBeenCalledWith("[orvane] fetchCurrentUser: échec (ApiError 500)");
    warn.mockRestore();
  });
});

describe("start-up", () => {
  /** The record as a page finds it at load: the module is loaded again over stored data. */
  async function loadPageWith(stored: object) {
    localStorage.setItem("orvane-auth", JSON.stringify({ state: stored, version: 0 }));
    vi.resetModules();
    return import("./index");
  }

  /** A page that finds a signed-in session whose access token has expired. */
  async function pageWithExpiredSession() {
    const user = await testService.createUser({ access_ttl_s: -10 });
    const page = await loadPageWith({
      accessToken: user.access_token,
      refreshToken: user.refresh_token,
      isAuthenticated: true,
    });
    return { user, page };
  }

  it("flags a stored session whose token expired, then renews it", async () => {
    const { user, page } = await pageWithExpiredSession();
    expect(page.AuthStore.getState().authReady).toBe(false);
    await page.settleAuthAtStartup();
    expect(page.AuthStore.getState()).toMatchObject({ authReady: true, isAuthenticated: true });
    expect(page.AuthStore.getState().accessToken).not.toBe(user.access_token);
  });

  it("ends a stored session whose refresh is refused", async () => {
    await testService.fail("auth.refresh", 401);
    const { page } = await pageWithExpiredSession();
    await page.bootstrapAccountStorage();
    expect(page.AuthStore.getState()).toMatchObject({ authReady: true, isAuthenticated: false });
  });

  it("keeps a stored session ready as it is while the service is unreachable", async () => {
    await testService.fail("auth.refresh", 502);
    const { user, page } = await pageWithExpiredSession();
    await page.settleAuthAtStartup();
    expect(page.AuthStore.getState()).toMatchObject({
      authReady: true,
      isAuthenticated: true,
      accessToken: user.access_token,
    });
  });

  it("signs out a flagged session that holds no token at all", async () => {
    const page = await loadPageWith({ isAuthenticated: true, accessToken: null });
    expect(page.AuthStore.getState().authReady).toBe(false);
    await page.settleAuthAtStartup();
    expect(page.AuthStore.getState()).toMatchObject({ authReady: true, isAuthenticated: false });
    expect(await seenByService()).toEqual([]);
  });

  it("lets a secondary window only mark the account ready", async () => {
    const { page } = await pageWithExpiredSession();
    await page.bootstrapAccountStorage({ secondaryWindow: true });
    expect(page.AuthStore.getState().authReady).toBe(true);
    expect(await seenByService()).toEqual([]);
  });

  it("does nothing for a session that is ready already", async () => {
    await signedIn();
    await settleAuthAtStartup();
    expect(await seenByService()).toEqual([]);
  });

  it("bootstraps once per page", () => {
    expect(bootstrapAccountStorage()).toBe(bootstrapAccountStorage({ secondaryWindow: true }));
  });
});

describe("useSessionBootstrap", () => {
  it("opens an anonymous session, then fetches the profile and workspace once signed in", async () => {
    renderHook(() => useSessionBootstrap());
    await waitFor(() => expect(AuthStore.getState().anonId).not.toBeNull());

    const user = await testService.createUser({
      first_name: "Inès",
      workspaces: [{ workspace_type: "personal" }],
    });
    act(() => AuthStore.getState().initializeFromTokens(user.access_token, user.refresh_token));
    await waitFor(() => {
      expect(AuthStore.getState().user?.firstName).toBe("Inès");
      expect(AuthStore.getState().user?.workspaceId).toBe(user.workspaces[0]!.id);
    });
  });
});
