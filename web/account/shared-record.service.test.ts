import { beforeEach, describe, expect, it } from "vitest";
import { apiFetch } from "./api";
import { AUTH_STORAGE_KEY, AuthStore, userFromAccessToken } from "./auth-store";
import { apiBaseUrl } from "./env";
import { refreshTokens } from "./token-refresh";
import { freshAccount, signedIn } from "./testing/account";
import { apiFailure, seenByService, testService, type TestUser } from "./testing/service";
import { secondsFromNow, tokenWith } from "./testing/tokens";

beforeEach(freshAccount);

type Pair = { access_token: string; refresh_token: string };

/**
 * What another window writes when it signs in, renews its pair or signs out: a renewal of the
 * stored account keeps the record's count of sign-ins and sign-outs, anything else adds one.
 */
function storedByAnotherWindow(pair: Pair | null, notify = true): void {
  const user = pair ? userFromAccessToken(pair.access_token) : null;
  const before = JSON.parse(localStorage.getItem(AUTH_STORAGE_KEY) ?? "null")?.state ?? {};
  const epoch = (before.epoch ?? 0) + (user && before.user?.id === user.id ? 0 : 1);
  const state = pair
    ? {
        accessToken: pair.access_token,
        refreshToken: pair.refresh_token,
        user,
        isAuthenticated: true,
        epoch,
      }
    : { accessToken: null, refreshToken: null, user: null, isAuthenticated: false, epoch };
  writeRaw(JSON.stringify({ state, version: 0 }), notify);
}

function writeRaw(text: string, notify = true): void {
  localStorage.setItem(AUTH_STORAGE_KEY, text);
  if (notify) {
    window.dispatchEvent(
      new StorageEvent("storage", { key: AUTH_STORAGE_KEY, storageArea: localStorage }),
    );
  }
}

/** A renewal made by another window, straight at the service. */
async function renewedElsewhere(pair: Pair): Promise<Pair> {
  const response = await fetch(`${apiBaseUrl()}/auth/refresh-token`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ refresh_token: pair.refresh_token }),
  });
  expect(response.status).toBe(200);
  return (await response.json()) as Pair;
}

/** What the service saw after the first `skip` requests. */
async function seenAfter(skip: number): Promise<string[]> {
  return (await seenByService()).slice(skip);
}

/** Within the 300 ms the service holds a delayed request. */
const whileTheServiceHoldsIt = () => new Promise((resolve) => setTimeout(resolve, 100));

const workspacesOf = (user: TestUser) =>
  `/api/v1/workspaces?professional_id=${encodeURIComponent(user.professional_id)}`;

describe("the record follows other windows", () => {
  it("takes another window's sign-in, renewal and sign-out", async () => {
    const user = await testService.createUser();
    storedByAnotherWindow(user);
    expect(AuthStore.getState()).toMatchObject({
      accessToken: user.access_token,
      isAuthenticated: true,
      user: { id: user.user_id },
    });
    const renewed = await renewedElsewhere(user);
    storedByAnotherWindow(renewed);
    expect(AuthStore.getState().refreshToken).toBe(renewed.refresh_token);
    storedByAnotherWindow(null);
    expect(AuthStore.getState()).toMatchObject({
      accessToken: null,
      isAuthenticated: false,
      authReady: true,
    });
  });

  it.each([
    ["not JSON", "{oops"],
    ["not an object", "[1,2]"],
  ])("keeps its pair when another window stores a record that is %s", async (_name, text) => {
    const user = await signedIn();
    writeRaw(text);
    expect(AuthStore.getState()).toMatchObject({
      accessToken: user.access_token,
      refreshToken: user.refresh_token,
      isAuthenticated: true,
    });
  });
});

describe("refreshTokens reads the record first", () => {
  it("takes a fresh pair another window renewed, without a refresh", async () => {
    const user = await signedIn();
    const renewed = await renewedElsewhere(user);
    const mark = (await seenByService()).length;
    storedByAnotherWindow(renewed, false);
    expect(await refreshTokens()).toBe("refreshed");
    expect(await seenAfter(mark)).toEqual([]);
    expect(AuthStore.getState()).toMatchObject({ ...asRecord(renewed), isAuthenticated: true });
  });

  it("refreshes an expiring pair another window stored with that pair's refresh token", async () => {
    const user = await signedIn();
    const renewed = await renewedElsewhere(user);
    const expiring = tokenWith({ uid: user.user_id, sub: user.email, exp: secondsFromNow(5) });
    storedByAnotherWindow({ access_token: expiring, refresh_token: renewed.refresh_token }, false);
    const mark = (await seenByService()).length;
    expect(await refreshTokens()).toBe("refreshed");
    expect(await seenAfter(mark)).toEqual(["auth.refresh 200"]);
    const state = AuthStore.getState();
    expect(state.isAuthenticated).toBe(true);
    expect([user.refresh_token, renewed.refresh_token]).not.toContain(state.refreshToken);
  });

  it("after a refusal takes a pair renewed meanwhile, and signs nobody out", async () => {
    const user = await signedIn();
    const renewed = await renewedElsewhere(user);
    await testService.delay("auth.refresh", 300);
    await testService.fail("auth.refresh", 401);
    const refreshing = refreshTokens();
    await whileTheServiceHoldsIt();
    storedByAnotherWindow(renewed, false);
    expect(await refreshing).toBe("refreshed");
    expect(AuthStore.getState()).toMatchObject({ ...asRecord(renewed), isAuthenticated: true });
  });

  it("signs out when the newest stored pair is refused", async () => {
    await signedIn();
    await testService.fail("auth.refresh", 401);
    expect(await refreshTokens()).toBe("session-expired");
    expect(AuthStore.getState().isAuthenticated).toBe(false);
  });
});

const asRecord = (pair: Pair) => ({
  accessToken: pair.access_token,
  refreshToken: pair.refresh_token,
});

describe("apiFetch resends a refused request only for the account that sent it", () => {
  it.each([
    [
      "another account signed in",
      async () => storedByAnotherWindow(await testService.createUser()),
    ],
    ["the user signed out", async () => storedByAnotherWindow(null)],
  ])("after %s the 401 ends the call with the expired-session text", async (_name, change) => {
    const user = await signedIn();
    await testService.delay("workspaces.list", 300);
    await testService.fail("workspaces.list", 401);
    const calling = apiFetch(workspacesOf(user));
    await whileTheServiceHoldsIt();
    await change();
    const after = AuthStore.getState();
    const error = await apiFailure(calling);
    expect([error.status, error.message]).toEqual([401, "Session expirée"]);
    expect(await seenByService()).toEqual(["workspaces.list 401"]);
    expect(AuthStore.getState()).toEqual(after);
  });

  it("after a renewal by another window of the same account, retries with that pair", async () => {
    const user = await signedIn();
    const renewed = await renewedElsewhere(user);
    const mark = (await seenByService()).length;
    // A token the service refuses, while the client still reads it as this user's.
    AuthStore.setState({ accessToken: user.access_token.replace(/\.[^.]+$/, ".Zm9yZ2Vk") });
    await testService.delay("workspaces.list", 300);
    const calling = apiFetch(workspacesOf(user));
    await whileTheServiceHoldsIt();
    storedByAnotherWindow(renewed);
    await calling;
    expect(await seenAfter(mark)).toEqual(["workspaces.list 401", "workspaces.list 200"]);
    expect(AuthStore.getState().accessToken).toBe(renewed.access_token);
  });
});
