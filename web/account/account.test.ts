import { afterEach, describe, expect, it, vi } from "vitest";
import { apiErrorMessage, isAuthFailure, isInvalidTokenText } from "./api";
import { userFromAccessToken, type AuthStore } from "./auth-store";
import { isTokenExpiring } from "./claims";
import { readEnvConfig } from "./env";
import { chooseWorkspace, readWorkspaceList } from "./workspaces";
import { secondsFromNow, tokenWith } from "./testing/tokens";

describe("apiErrorMessage", () => {
  it.each([
    ["", 500, "Erreur 500"],
    ["   ", undefined, "Erreur inattendue"],
    ['{"detail": "  Document introuvable  "}', 404, "Document introuvable"],
    ['{"message": "Quota dépassé", "detail": "autre"}', 429, "Quota dépassé"],
    ['{"error_description": "Accès refusé"}', 403, "Accès refusé"],
    ['{"message": {"nested": true}}', 422, "Erreur 422"],
    ['{"detail": "{\\"a\\":1}"}', 400, "Erreur 400"],
    ['{"detail": "   "}', 400, "Erreur 400"],
    ["[1, 2]", 400, "Erreur 400"],
    ["{not json", 502, "Erreur 502"],
    ["Bad Gateway\n", 502, "Bad Gateway"],
    ["jeton INVALID_TOKEN refusé", 401, "Session expirée"],
    ['{"detail": "Token manquant ou invalide"}', 401, "Session expirée"],
    ["Votre SESSION EXPIRÉE", 401, "Session expirée"],
  ])("%j (status %s) gives %j", (body, status, text) => {
    expect(apiErrorMessage(body, status)).toBe(text);
  });
});

describe("isAuthFailure", () => {
  it.each([
    ["/auth/me", 401, "", false],
    ["/api/v1/x", 401, "", true],
    ["/api/v1/x", 403, "TOKEN MANQUANT OU INVALIDE", true],
    ["/api/v1/x", 400, '{"code":"INVALID_TOKEN"}', true],
    ["/api/v1/x", 403, "Accès refusé", false],
    ["/api/v1/x", 500, "INVALID_TOKEN", false],
  ])("%s %i %j → %s", (path, status, body, expected) => {
    expect(isAuthFailure(path, status, body)).toBe(expected);
  });

  it("finds no marker in nothing", () => {
    expect(isInvalidTokenText("")).toBe(false);
    expect(isInvalidTokenText(undefined)).toBe(false);
  });
});

describe("isTokenExpiring", () => {
  it.each([
    ["expires in 10 s", tokenWith({ exp: secondsFromNow(10) }), true],
    ["expires in 20 s", tokenWith({ exp: secondsFromNow(20) }), false],
    ["expired", tokenWith({ exp: secondsFromNow(-60) }), true],
    ["no exp", tokenWith({ sub: "a@b.c" }), false],
    ["a text exp", tokenWith({ exp: "soon" }), false],
    ["not a token", "garbage", false],
    ["a payload that is not JSON", "a.bm90IGpzb24.c", false],
  ])("%s: %s", (_name, token, expected) => {
    expect(isTokenExpiring(token)).toBe(expected);
  });

  it("reads payloads with non-ASCII claims", () => {
    expect(isTokenExpiring(tokenWith({ sub: "éloïse@exemple.fr", exp: secondsFromNow(5) }))).toBe(
      true,
    );
  });
});

describe("userFromAccessToken", () => {
  it("reads the user from the claims, and nothing from an unreadable token", () => {
    const token = tokenWith({ uid: "u1", sub: "a@b.c", pid: "p1", wid: "w1", scope: "orvane" });
    expect(userFromAccessToken(token)).toEqual({
      id: "u1",
      email: "a@b.c",
      professionalId: "p1",
      workspaceId: "w1",
      scope: "orvane",
    });
    expect(userFromAccessToken(tokenWith({ uid: 42 }))).toEqual({});
    expect(userFromAccessToken("nope")).toBeNull();
  });
});

describe("the stored account record", () => {
  async function loadPageWith(stored: unknown) {
    localStorage.setItem("orvane-auth", JSON.stringify({ state: stored, version: 0 }));
    vi.resetModules();
    const { AuthStore } = await import("./auth-store");
    localStorage.clear();
    return AuthStore.getState();
  }

  it("takes back the four persisted fields", async () => {
    const token = tokenWith({ uid: "u1", exp: secondsFromNow(600) });
    const state = await loadPageWith({
      accessToken: token,
      refreshToken: "r",
      user: { id: "u1", firstName: "Anne" },
      isAuthenticated: true,
    });
    expect(state).toMatchObject({
      accessToken: token,
      refreshToken: "r",
      user: { id: "u1", firstName: "Anne" },
      isAuthenticated: true,
      authReady: true,
    });
  });

  it("leaves a field of the wrong type, or one that is not persisted, at its initial value", async () => {
    const state = await loadPageWith({
      accessToken: 42,
      refreshToken: { x: 1 },
      user: { id: 7, email: "a@b.c", firstName: ["x"] },
      isAuthenticated: "yes",
      authReady: false,
      anonId: "injecté",
      logout: "not a function",
    });
    expect(state).toMatchObject({
      accessToken: null,
      refreshToken: null,
      user: { email: "a@b.c" },
      isAuthenticated: false,
      authReady: true,
      anonId: null,
    });
    expect(state.user).toEqual({ email: "a@b.c" });
    expect(typeof state.logout).toBe("function");
  });
});

describe("readEnvConfig", () => {
  it("gives the local environment by default", () => {
    expect(readEnvConfig({})).toEqual({
      apiBaseUrl: "http://localhost:8000",
      hubBaseUrl: "http://localhost:8000/hub",
      environment: "local",
    });
    expect(readEnvConfig({ VITE_API_BASE_URL: "  " }).apiBaseUrl).toBe("http://localhost:8000");
  });

  it("takes the build's values, without the API base's trailing slash", () => {
    const env = readEnvConfig({
      VITE_API_BASE_URL: "https://api.example.test/",
      VITE_APP_ENV: "production",
    });
    expect(env.apiBaseUrl).toBe("https://api.example.test");
    expect(env.environment).toBe("production");
  });

  it("lets the page's host point a built bundle elsewhere, under the same checks", () => {
    const build = { VITE_API_BASE_URL: "https://api.example.test", VITE_APP_ENV: "production" };
    const env = readEnvConfig(build, { apiBaseUrl: "http://localhost:41234" });
    expect(env).toMatchObject({ apiBaseUrl: "http://localhost:41234", environment: "production" });
    expect(() => readEnvConfig(build, { apiBaseUrl: "ftp://x" })).toThrow(/apiBaseUrl/);
    expect(() => readEnvConfig(build, { apiBase: "http://x" })).toThrow(/__ORVANE_ENV__/);
    expect(() => readEnvConfig(build, "http://x")).toThrow(/__ORVANE_ENV__/);
  });

  it.each([
    [{ VITE_APP_ENV: "staging" }, /environment/],
    [{ VITE_API_BASE_URL: "localhost:8000/api" }, /apiBaseUrl/],
  ])("stops on %j", (source, field) => {
    expect(() => readEnvConfig(source)).toThrow(field);
  });
});

describe("workspace lists", () => {
  it.each([
    ["a bare list", [{ id: "a", workspace_type: "team" }], [{ id: "a", kind: "team" }]],
    [
      "a list under workspaces",
      { workspaces: [{ id: "a", workspaceType: "x" }] },
      [{ id: "a", kind: "x" }],
    ],
    ["a list under data", { data: [{ id: 7, type: "personal" }] }, [{ id: "7", kind: "personal" }]],
    ["entries without id", [{ name: "x" }, null, "y", { id: "" }, { id: "b" }], [{ id: "b" }]],
    ["an object without list", { workspaces: "nope" }, []],
    ["nothing", undefined, []],
  ])("reads %s", (_name, answer, expected) => {
    expect(readWorkspaceList(answer)).toEqual(expected.map((w) => ({ kind: undefined, ...w })));
  });

  const list = [
    { id: "team", kind: "team" },
    { id: "perso", kind: "Personal" },
    { id: "other", kind: "team" },
  ];
  it.each([
    ["the stored choice first", "other", "team", "other"],
    ["then the token's workspace", null, "other", "other"],
    ["then the personal one", null, undefined, "perso"],
    ["a stored id no longer listed is passed over", "gone", undefined, "perso"],
  ])("chooses %s", (_name, stored, wid, expected) => {
    expect(chooseWorkspace(list, stored, wid)?.id).toBe(expected);
  });

  it("falls back on the first when nothing else matches", () => {
    expect(chooseWorkspace([{ id: "x" }, { id: "y" }], null, undefined)?.id).toBe("x");
    expect(chooseWorkspace([], "x", "y")).toBeUndefined();
  });
});

describe("a record another window wrote that this page has not taken yet", () => {
  const token = tokenWith({ uid: "u1", sub: "a@b.c", exp: secondsFromNow(600) });
  const signedOut = { accessToken: null, refreshToken: null, user: null, isAuthenticated: false };
  const signedIn = {
    accessToken: token,
    refreshToken: "r1",
    user: { id: "u1", email: "a@b.c" },
    isAuthenticated: true,
  };
  const named = { ...signedIn, user: { ...signedIn.user, firstName: "Anne" } };

  const write = (state: object) =>
    localStorage.setItem("orvane-auth", JSON.stringify({ state, version: 0 }));
  const stored = () => JSON.parse(localStorage.getItem("orvane-auth") ?? "null")?.state;

  // Each test loads its own page; the pages of earlier tests must not answer this one's events.
  const pageListeners: Parameters<typeof window.removeEventListener>[] = [];
  afterEach(() => {
    for (const listener of pageListeners.splice(0)) window.removeEventListener(...listener);
  });

  /** A page loaded with one record; then another window (or a script of this page) writes another. */
  async function pageThenElsewhere(loaded: object, elsewhere: object) {
    write(loaded);
    localStorage.setItem("anon_id", "anon-1");
    vi.resetModules();
    const listen = window.addEventListener.bind(window);
    const spy = vi
      .spyOn(window, "addEventListener")
      .mockImplementation((...listener: Parameters<typeof window.addEventListener>) => {
        pageListeners.push(listener);
        listen(...listener);
      });
    const { AuthStore } = await import("./auth-store").finally(() => spy.mockRestore());
    write(elsewhere);
    return AuthStore;
  }

  /** The `storage` event, which reaches a page some time after the write, or never. */
  const lateStorageEvent = () =>
    window.dispatchEvent(
      new StorageEvent("storage", { key: "orvane-auth", storageArea: localStorage }),
    );

  const changes: [string, (store: typeof AuthStore) => void][] = [
    ["the record marked ready", (store) => store.getState().markAuthReady()],
    ["a new anonymous id", (store) => store.setState({ anonId: "anon-2" })],
  ];
  it.each(
    changes.flatMap(([change, make]) => [
      [`a sign-in, by ${change}`, signedOut, signedIn, make] as const,
      [`a profile name, by ${change}`, signedIn, named, make] as const,
    ]),
  )("keeps %s", async (_name, loaded, elsewhere, change) => {
    const store = await pageThenElsewhere(loaded, elsewhere);
    change(store);
    expect(stored()).toMatchObject(elsewhere);
    lateStorageEvent();
    expect(store.getState()).toMatchObject(elsewhere);
  });

  it("is what a change of this page starts from", async () => {
    const store = await pageThenElsewhere(signedOut, signedIn);
    store.setState((s) => {
      if (s.user?.id === "u1") s.user.firstName = "Anne";
    });
    expect(stored()).toMatchObject(named);
  });

  it("is signed out by a sign-out of this page", async () => {
    const store = await pageThenElsewhere(signedIn, { ...named, refreshToken: "r2" });
    store.getState().logout();
    expect(stored()).toMatchObject(signedOut);
    expect(store.getState()).toMatchObject(signedOut);
  });
  // Windows of a browser are separate processes: a write made before another window's sign-out
  // reached this one can land after it.
  it.each([
    [
      "a sign-out, by a profile another window fetched before it",
      { ...signedIn, epoch: 1 },
      (store: typeof AuthStore) => store.getState().logout(),
      { ...named, epoch: 1 },
      signedOut,
    ],
    [
      "a sign-in, by a record another window wrote before it",
      { ...signedOut, epoch: 1 },
      (store: typeof AuthStore) => store.getState().initializeFromTokens(token, "r9"),
      { ...signedOut, epoch: 1 },
      { ...signedIn, refreshToken: "r9" },
    ],
  ])("keeps %s, and writes it again for the others", async (_name, loaded, change, late, kept) => {
    const store = await pageThenElsewhere(loaded, loaded);
    change(store);
    write(late);
    lateStorageEvent();
    expect(store.getState()).toMatchObject({ ...kept, epoch: 2 });
    expect(stored()).toMatchObject({ ...kept, epoch: 2 });
  });

  it("takes a sign-in made elsewhere after its own sign-out", async () => {
    const store = await pageThenElsewhere({ ...signedIn, epoch: 1 }, { ...signedIn, epoch: 1 });
    store.getState().logout();
    write({ ...named, refreshToken: "r2", epoch: 3 });
    lateStorageEvent();
    expect(store.getState()).toMatchObject({ ...named, refreshToken: "r2", epoch: 3 });
  });
});
