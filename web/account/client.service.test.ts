import { beforeEach, describe, expect, it, vi } from "vitest";
import { ensureAnonymousSession } from "./anonymous-session";
import { ApiError, apiErrorMessage, apiFetch } from "./api";
import { AuthStore } from "./auth-store";
import { freshAccount, signedIn } from "./testing/account";
import { apiFailure, seenByService, testService } from "./testing/service";
import { tokenWith } from "./testing/tokens";

beforeEach(freshAccount);

const workspacesOf = (user: { professional_id: string }) =>
  `/api/v1/workspaces?professional_id=${encodeURIComponent(user.professional_id)}`;

/** Replaces the signature, so that the client still reads the token and the service refuses it. */
const forged = (token: string) => token.replace(/\.[^.]+$/, ".Zm9yZ2Vk");

describe("refresh ahead", () => {
  it("renews an access token that expires within 15 s before sending", async () => {
    const user = await signedIn({ access_ttl_s: 10 });
    await apiFetch(workspacesOf(user));
    expect(await seenByService()).toEqual(["auth.refresh 200", "workspaces.list 200"]);
    expect(AuthStore.getState().accessToken).not.toBe(user.access_token);
  });

  it("leaves a token that expires in 20 s alone", async () => {
    const user = await signedIn({ access_ttl_s: 20 });
    await apiFetch(workspacesOf(user));
    expect(await seenByService()).toEqual(["workspaces.list 200"]);
  });

  it("never refreshes ahead of an /auth/ call", async () => {
    await signedIn({ access_ttl_s: 5 });
    await apiFetch("/auth/me");
    expect(await seenByService()).toEqual(["auth.me 200"]);
  });
});

describe("one refresh for parallel calls", () => {
  it("shares one refresh among calls that all find the token expiring", async () => {
    const user = await signedIn({ access_ttl_s: 1 });
    const answers = await Promise.all([1, 2, 3, 4].map(() => apiFetch(workspacesOf(user))));
    expect(answers).toHaveLength(4);
    const seen = await seenByService();
    expect(seen.filter((s) => s.startsWith("auth.refresh"))).toEqual(["auth.refresh 200"]);
    expect(seen.filter((s) => s === "workspaces.list 200")).toHaveLength(4);
  });

  it("shares one refresh among calls refused with 401, each retried once", async () => {
    const user = await signedIn();
    AuthStore.setState({ accessToken: forged(user.access_token) });
    await Promise.all([1, 2, 3].map(() => apiFetch(workspacesOf(user))));
    const seen = await seenByService();
    expect(seen.filter((s) => s === "workspaces.list 401")).toHaveLength(3);
    expect(seen.filter((s) => s.startsWith("auth.refresh"))).toEqual(["auth.refresh 200"]);
    expect(seen.filter((s) => s === "workspaces.list 200")).toHaveLength(3);
  });
});

describe("401, refresh, retry once", () => {
  it("retries once with the new token; a second refusal is final", async () => {
    const user = await signedIn();
    await testService.fail("workspaces.list", 401, { detail: "refusé" }, 2);
    const error = await apiFailure(apiFetch(workspacesOf(user)));
    expect(error.status).toBe(401);
    expect(JSON.parse(error.message)).toEqual({ detail: "refusé" });
    expect(await seenByService()).toEqual([
      "workspaces.list 401",
      "auth.refresh 200",
      "workspaces.list 401",
    ]);
  });

  it.each([
    ["403 with the invalid-token text", 403, "Token manquant ou invalide", true],
    ["400 with INVALID_TOKEN", 400, { code: "INVALID_TOKEN" }, true],
    ["403 without marker", 403, { detail: "Accès refusé" }, false],
    ["500", 500, { detail: "panne" }, false],
  ])("takes %s for an authentication failure: %s", async (_name, status, body, refreshes) => {
    const user = await signedIn();
    await testService.fail("workspaces.list", status, body);
    const call = apiFetch(workspacesOf(user));
    if (refreshes) {
      await call;
      expect(await seenByService()).toEqual([
        `workspaces.list ${status}`,
        "auth.refresh 200",
        "workspaces.list 200",
      ]);
    } else {
      expect((await apiFailure(call)).status).toBe(status);
      expect(await seenByService()).toEqual([`workspaces.list ${status}`]);
    }
  });

  it("gives an /auth/ refusal back as it is", async () => {
    const user = await signedIn();
    AuthStore.setState({ accessToken: forged(user.access_token) });
    const error = await apiFailure(apiFetch("/auth/me"));
    expect(error.status).toBe(401);
    expect(error.message).toContain("INVALID_TOKEN");
    expect(await seenByService()).toEqual(["auth.me 401"]);
  });
});

describe("expired session", () => {
  it("ends a session whose refresh the service refuses, with the expired-session text", async () => {
    const user = await signedIn();
    AuthStore.setState({
      accessToken: forged(user.access_token),
      refreshToken: forged(user.refresh_token),
    });
    const error = await apiFailure(apiFetch(workspacesOf(user)));
    expect([error.status, error.message]).toEqual([401, "Session expirée"]);
    expect(apiErrorMessage(error.message, error.status)).toBe("Session expirée");
    expect(AuthStore.getState()).toMatchObject({ isAuthenticated: false, accessToken: null });
  });

  it("sends nothing for a signed-in record that lost its access token, and signs it out", async () => {
    await signedIn();
    AuthStore.setState({ accessToken: null, refreshToken: null });
    const error = await apiFailure(apiFetch("/api/v1/workspaces?professional_id=x"));
    expect([error.status, error.message]).toEqual([401, "Session expirée"]);
    expect(AuthStore.getState().isAuthenticated).toBe(false);
    expect(await seenByService()).toEqual([]);
  });

  it("keeps the tokens when the service cannot refresh them", async () => {
    const user = await signedIn();
    AuthStore.setState({ accessToken: forged(user.access_token) });
    await testService.fail("auth.refresh", 500);
    const error = await apiFailure(apiFetch(workspacesOf(user)));
    expect([error.status, error.message]).toEqual([503, "AUTH_REFRESH_UNAVAILABLE"]);
    expect(AuthStore.getState().refreshToken).toBe(user.refresh_token);
  });
});

describe("anonymous callers", () => {
  it("send their id in the anonymous header, and get a new one after a 401", async () => {
    const first = await ensureAnonymousSession();
    expect(localStorage.getItem("anon_id")).toBe(first);
    await testService.fail("workspaces.list", 401, { detail: "refusé" }, 1);
    const error = await apiFailure(apiFetch("/api/v1/workspaces?professional_id=x"));
    expect(error.status).toBe(403); // workspaces are for accounts: the retry is refused
    const requests = await testService.requests();
    expect(requests.map((r) => `${r.operation} ${r.auth}`)).toEqual([
      "auth.anonymous none",
      "workspaces.list anonymous",
      "auth.anonymous none",
      "workspaces.list anonymous",
    ]);
    const second = AuthStore.getState().anonId;
    expect(second).not.toBe(first);
    expect(localStorage.getItem("anon_id")).toBe(second);
  });

  it("keep their id when a route is for accounts only", async () => {
    const anonId = await ensureAnonymousSession();
    const error = await apiFailure(apiFetch("/api/v1/documents"));
    expect(error.status).toBe(403);
    expect(apiErrorMessage(error.message, error.status)).toBe("Compte requis");
    expect(await seenByService()).toEqual(["auth.anonymous 200", "documents.list 403"]);
    expect(AuthStore.getState().anonId).toBe(anonId);
  });

  it("fail with the anonymous-session text when no new session can be had", async () => {
    const anonId = await ensureAnonymousSession();
    await testService.fail("workspaces.list", 401);
    await testService.fail("auth.anonymous", 500);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const error = await apiFailure(apiFetch("/api/v1/workspaces?professional_id=x"));
    expect([error.status, error.message]).toEqual([401, "Session anonyme expirée"]);
    expect(warn).toHaveBeenCalledWith(
      "[orvane] createAndStoreAnonymousSession: échec de création (Error)",
    );
    expect(JSON.stringify(warn.mock.calls)).not.toContain(anonId);
    warn.mockRestore();
  });

  it("send no credential at all before they have a session", async () => {
    await apiFailure(apiFetch("/api/v1/workspaces?professional_id=x"));
    expect((await testService.requests()).map((r) => r.auth)).toEqual(["none"]);
  });
});

describe("answers the client survives", () => {
  it.each([
    ["an empty 200", 200, null, undefined],
    ["a 204", 204, null, undefined],
    ["a JSON body of any shape", 200, [1, "deux"], [1, "deux"]],
  ])("gives %s back as read", async (_name, status, body, expected) => {
    const user = await signedIn();
    await testService.fail("workspaces.list", status, body);
    expect(await apiFetch(workspacesOf(user))).toEqual(expected);
  });

  it("fails a 200 whose body is not JSON with the parser's error", async () => {
    const user = await signedIn();
    await testService.fail("workspaces.list", 200, "<html>proxy</html>");
    await expect(apiFetch(workspacesOf(user))).rejects.toThrow(SyntaxError);
  });

  it.each([
    ["an empty 500", null, "Erreur 500"],
    ["a text 500", "Service Unavailable", "Service Unavailable"],
    ["a 500 of the wrong shape", { message: { deep: 1 } }, "Erreur 500"],
  ])("reports %s with the user text", async (_name, body, text) => {
    const user = await signedIn();
    await testService.fail("workspaces.list", 500, body);
    const error = await apiFailure(apiFetch(workspacesOf(user)));
    expect(apiErrorMessage(error.message, error.status)).toBe(text);
  });

  it("lets a network failure through unconverted", async () => {
    AuthStore.setState({ accessToken: tokenWith({ uid: "u" }) });
    const controller = new AbortController();
    controller.abort();
    const error = await apiFetch("/auth/me", { signal: controller.signal }).catch((e) => e);
    expect(error).not.toBeInstanceOf(ApiError);
    expect((error as Error).name).toBe("AbortError");
  });
});
