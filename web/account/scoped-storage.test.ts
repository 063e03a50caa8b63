import { afterEach, describe, expect, it, vi } from "vitest";
import {
  getScopedItem,
  registeredUserScopes,
  registerUserScope,
  removeScopedItem,
  scopedKey,
  setScopedItem,
  unregisterUserScope,
  USER_SCOPE_REGISTRY_KEY,
} from "./scoped-storage";

afterEach(() => vi.restoreAllMocks());

describe("scoped items", () => {
  it("store under key:scope and register only signed-in scopes", () => {
    setScopedItem("orvane.documents.v1", "u:42", "[1]");
    setScopedItem("orvane.documents.v1", "anon:a1", "[2]");
    setScopedItem("orvane.documents.v1", null, "[3]");
    expect(scopedKey("k", "u:42")).toBe("k:u:42");
    expect(localStorage.getItem("orvane.documents.v1:u:42")).toBe("[1]");
    expect(getScopedItem("orvane.documents.v1", "anon:a1")).toBe("[2]");
    expect(getScopedItem("orvane.documents.v1", null)).toBeNull();
    expect(localStorage.getItem("orvane.documents.v1")).toBeNull();
    expect(registeredUserScopes()).toEqual(["u:42"]);

    setScopedItem("other", "u:42", "x");
    registerUserScope("u:7");
    registerUserScope("anon:a1");
    expect(registeredUserScopes()).toEqual(["u:42", "u:7"]);
    unregisterUserScope("u:42");
    expect(registeredUserScopes()).toEqual(["u:7"]);

    removeScopedItem("orvane.documents.v1", "u:42");
    expect(getScopedItem("orvane.documents.v1", "u:42")).toBeNull();
  });

  it.each([
    ["not JSON", "{", []],
    ["not a list", '{"a":1}', []],
    ["entries that are not texts", '["u:1", 2, null, {"u":3}, "u:4"]', ["u:1", "u:4"]],
  ])("a registry of %s reads as its valid entries", (_name, stored, expected) => {
    localStorage.setItem(USER_SCOPE_REGISTRY_KEY, stored);
    expect(registeredUserScopes()).toEqual(expected);
    registerUserScope("u:9");
    expect(registeredUserScopes()).toEqual([...expected, "u:9"]);
  });

  it("storage failures read as null and are not thrown", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    vi.spyOn(Storage.prototype, "removeItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(getScopedItem("k", "u:1")).toBeNull();
    expect(() => setScopedItem("k", "u:1", "v")).not.toThrow();
    expect(() => removeScopedItem("k", "u:1")).not.toThrow();
    expect(registeredUserScopes()).toEqual([]);
  });
});
