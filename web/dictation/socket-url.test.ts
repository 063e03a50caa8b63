import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  buildConnectUrl,
  DEVICE_INSTANCE_KEY,
  forgetDeviceInstanceIdForTests,
  getDeviceInstanceId,
  voiceRecognitionSocketUrl,
} from "./socket-url";

describe("voiceRecognitionSocketUrl", () => {
  it.each([
    ["https://api.example.fr", null, "wss://api.example.fr/ws/voice-recognition"],
    ["http://localhost:8000/", null, "ws://localhost:8000/ws/voice-recognition"],
    ["", "https://app.example.fr", "wss://app.example.fr/ws/voice-recognition"],
    ["  ", "orvane://localhost", "ws://localhost:8000/ws/voice-recognition"],
    ["", null, "ws://localhost:8000/ws/voice-recognition"],
  ])("base %j, page %j → %s", (base, page, url) => {
    expect(voiceRecognitionSocketUrl(base, page)).toBe(url);
  });
});

describe("buildConnectUrl", () => {
  it.each([
    [{ accessToken: "t", anonId: "a" }, {}, "device=web&device_instance=i-1&token=t"],
    [
      { accessToken: null, anonId: "a b" },
      { device: "mobile" as const },
      "device=mobile&device_instance=i-1&anon_session_id=a+b",
    ],
    [
      { accessToken: null, anonId: null },
      { session: "pro-1" },
      "device=web&device_instance=i-1&session=pro-1",
    ],
  ])("%j %j", (credentials, options, query) => {
    expect(buildConnectUrl("ws://h/ws/voice-recognition", credentials, options, "i-1")).toBe(
      `ws://h/ws/voice-recognition?${query}`,
    );
  });
});

describe("getDeviceInstanceId", () => {
  beforeEach(() => {
    forgetDeviceInstanceIdForTests();
    localStorage.clear();
    sessionStorage.clear();
  });

  it.each([
    ["local storage wins and is copied", "l-1", "s-1", "l-1"],
    ["session storage is copied back", null, "s-1", "s-1"],
    ["an empty value counts as none", "", "s-1", "s-1"],
  ])("%s", (_name, local, session, expected) => {
    if (local !== null) localStorage.setItem(DEVICE_INSTANCE_KEY, local);
    if (session !== null) sessionStorage.setItem(DEVICE_INSTANCE_KEY, session);
    expect(getDeviceInstanceId()).toBe(expected);
    expect(localStorage.getItem(DEVICE_INSTANCE_KEY)).toBe(expected);
    expect(sessionStorage.getItem(DEVICE_INSTANCE_KEY)).toBe(expected);
  });

  it("a new id is kept for the page even when storage fails", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    const id = getDeviceInstanceId();
    expect(id).toMatch(/^[0-9a-f-]{36}$/);
    expect(getDeviceInstanceId()).toBe(id);
    vi.restoreAllMocks();
  });

  it("without a UUID generator the id is made of the time and random characters", () => {
    vi.spyOn(crypto, "randomUUID").mockReturnValue(undefined as never);
    expect(getDeviceInstanceId()).toMatch(/^dev-\d+-[0-9a-z]{8}$/);
    vi.restoreAllMocks();
  });
});
