import { afterEach, describe, expect, it } from "vitest";
import { AuthStore, type AuthState } from "./auth-store";
import { anonymousStorageScope, onStorageScopeChange, storageScopeOf } from "./storage-scope";
import { tokenWith } from "./testing/tokens";

const record = (fields: Partial<AuthState>) => ({
  authReady: true,
  isAuthenticated: false,
  user: null,
  anonId: null,
  ...fields,
});

describe("storageScopeOf", () => {
  it.each([
    ["signed in", record({ isAuthenticated: true, user: { id: "42" }, anonId: "a1" }), "u:42"],
    [
      "signed in without a user id",
      record({ isAuthenticated: true, user: { email: "x@y.z" } }),
      null,
    ],
    ["signed in without a user", record({ isAuthenticated: true }), null],
    ["anonymous", record({ anonId: "a1" }), "anon:a1"],
    ["anonymous without an id yet", record({}), "anon:unassigned"],
    ["a user but not signed in", record({ user: { id: "42" }, anonId: "a1" }), "anon:a1"],
    ["not settled", record({ authReady: false, isAuthenticated: true, user: { id: "42" } }), null],
  ])("%s → %s", (_name, auth, scope) => {
    expect(storageScopeOf(auth)).toBe(scope);
  });
});

describe("anonymousStorageScope", () => {
  afterEach(() => AuthStore.setState({ ...AuthStore.getInitialState(), anonId: null }, true));

  it.each([
    ["signed in", record({ isAuthenticated: true, user: { id: "42" }, anonId: "a1" }), "anon:a1"],
    ["not settled", record({ authReady: false, anonId: "a1" }), "anon:a1"],
    ["without an id yet", record({ isAuthenticated: true, user: { id: "42" } }), "anon:unassigned"],
  ])("%s → %s", (_name, auth, scope) => {
    AuthStore.setState(auth);
    expect(anonymousStorageScope()).toBe(scope);
  });
});

describe("onStorageScopeChange", () => {
  let stop = () => {};
  afterEach(() => {
    stop();
    AuthStore.setState({ ...AuthStore.getInitialState(), anonId: null }, true);
  });

  it("calls back with new and old scope, only when the scope changes", () => {
    AuthStore.setState({ ...AuthStore.getInitialState(), anonId: null }, true);
    const changes: [string | null, string | null][] = [];
    stop = onStorageScopeChange((next, old) => changes.push([next, old]));
    const token = tokenWith({ uid: "u-1", sub: "a@b.c" });
    AuthStore.setState({ anonId: "a-9" });
    AuthStore.getState().setTokens(token, "r1");
    AuthStore.getState().setTokens(token, "r2");
    AuthStore.setState({ authReady: false });
    AuthStore.setState({ authReady: true });
    AuthStore.getState().logout();
    stop();
    AuthStore.setState({ anonId: "a-10" });
    expect(changes).toEqual([
      ["anon:a-9", "anon:unassigned"],
      ["u:u-1", "anon:a-9"],
      [null, "u:u-1"],
      ["u:u-1", null],
      ["anon:a-9", "u:u-1"],
    ]);
  });
});
