import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../../account";
import type { MachineRecord } from "./machines";
import type { MachineRegistryApi } from "./pairing-api";
import { PairingService } from "./pairing-service";
import { PairingStore } from "./pairing-store";
import { PAIRING_TIMING, useMachineRegistry } from "./hooks";

const LINUX = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";

function fakeRegistry(listed: MachineRecord[] = []) {
  const calls: string[] = [];
  const api: MachineRegistryApi = {
    register: (r) => {
      calls.push(`PUT ${r.id} ${r.name} ${r.os} ${r.version}`);
      return Promise.resolve();
    },
    unregister: (id) => {
      calls.push(`DELETE ${id}`);
      return Promise.resolve();
    },
    list: vi.fn(() => Promise.resolve(listed)),
  };
  return { api, calls };
}

function signIn(token: string | null, firstName = "Ada") {
  AuthStore.setState(
    token
      ? { accessToken: token, isAuthenticated: true, user: { id: "u1", firstName } }
      : { accessToken: null, isAuthenticated: false, user: null },
  );
}

const settle = () => act(() => Promise.resolve());

beforeEach(() => {
  PairingStore.setState({ machines: {}, session: null });
});

afterEach(() => {
  vi.useRealTimers();
  signIn(null);
});

describe("useMachineRegistry on a computer", () => {
  it("announces itself, renews every 15 s, and withdraws when it leaves", async () => {
    vi.useFakeTimers();
    signIn("t1");
    const { api, calls } = fakeRegistry();
    const service = new PairingService();
    const { unmount } = renderHook(() =>
      useMachineRegistry({ api, service, phone: false, userAgent: LINUX }),
    );
    await settle();
    expect(calls).toEqual(["PUT ws-web-desktop Ordinateur de Ada Linux Orvane"]);
    expect(service.listMachines()).toEqual([
      {
        id: "ws-web-desktop",
        name: "Ordinateur de Ada",
        os: "Linux",
        version: "Orvane",
        online: true,
      },
    ]);

    await act(() => vi.advanceTimersByTimeAsync(PAIRING_TIMING.registerMs));
    expect(calls).toHaveLength(2);

    unmount();
    await settle();
    expect(calls.at(-1)).toBe("DELETE ws-web-desktop");
    expect(service.listMachines()).toEqual([]);
  });

  it("withdraws before announcing its new name, and a refreshed token changes nothing", async () => {
    signIn("t1");
    const { api, calls } = fakeRegistry();
    const service = new PairingService();
    renderHook(() => useMachineRegistry({ api, service, phone: false, userAgent: LINUX }));
    await settle();
    act(() => signIn("t2"));
    await settle();
    expect(calls).toEqual(["PUT ws-web-desktop Ordinateur de Ada Linux Orvane"]);

    act(() => signIn("t2", "Grace"));
    await settle();
    expect(calls.slice(1)).toEqual([
      "DELETE ws-web-desktop",
      "PUT ws-web-desktop Ordinateur de Grace Linux Orvane",
    ]);
  });

  it("keeps its record in the page only while signed out, and sends nothing", async () => {
    const { api, calls } = fakeRegistry();
    const service = new PairingService();
    const { unmount } = renderHook(() =>
      useMachineRegistry({ api, service, phone: false, userAgent: LINUX }),
    );
    await settle();
    expect(service.listMachines().map((m) => m.name)).toEqual(["Ordinateur"]);
    unmount();
    await settle();
    expect(calls).toEqual([]);
  });
});

describe("useMachineRegistry on a phone", () => {
  it("lists the account's machines every 8 s while signed in, failures ignored", async () => {
    vi.useFakeTimers();
    signIn("t1");
    const listed: MachineRecord[] = [
      { id: "ws-tauri", name: "Ordinateur de Ada", os: "Linux", version: "Orvane", online: true },
    ];
    const { api, calls } = fakeRegistry(listed);
    const service = new PairingService();
    renderHook(() => useMachineRegistry({ api, service, phone: true, userAgent: LINUX }));
    await settle();
    expect(service.listMachines()).toEqual(listed);
    expect(calls).toEqual([]);

    vi.mocked(api.list).mockRejectedValueOnce(new Error("réseau"));
    await act(() => vi.advanceTimersByTimeAsync(PAIRING_TIMING.listMs));
    expect(service.listMachines()).toEqual(listed);
    vi.mocked(api.list).mockResolvedValueOnce([]);
    await act(() => vi.advanceTimersByTimeAsync(PAIRING_TIMING.listMs));
    expect(service.listMachines()).toEqual([]);

    act(() => signIn(null));
    await act(() => vi.advanceTimersByTimeAsync(PAIRING_TIMING.listMs * 2));
    expect(api.list).toHaveBeenCalledTimes(3);
  });
});
