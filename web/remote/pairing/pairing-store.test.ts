import { afterEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../../account";
import { PAIRING_STORAGE_KEY, PairingStore, readStoredPairing } from "./pairing-store";

const NOW = Date.parse("2026-12-16T10:00:00.000Z");
const SESSION = {
  machineId: "ws-tauri",
  machineName: "Ordinateur de Ada",
  pairedAt: "2026-12-01T08:00:00.000Z",
};

afterEach(() => {
  PairingStore.setState({ session: null, machines: {} });
  AuthStore.setState({ isAuthenticated: false, user: null, accessToken: null, authReady: true });
});

describe("a stored pairing", () => {
  it.each([
    ["a sound record", JSON.stringify(SESSION), SESSION],
    [
      "no pairing time",
      JSON.stringify({ machineId: "ws-tauri", machineName: "PC" }),
      { machineId: "ws-tauri", machineName: "PC", pairedAt: "2026-12-16T10:00:00.000Z" },
    ],
    ["an empty machine name", JSON.stringify({ ...SESSION, machineName: "" }), null],
    ["a blank machine name", JSON.stringify({ ...SESSION, machineName: "  " }), null],
    ["no machine id", JSON.stringify({ ...SESSION, machineId: undefined }), null],
    ["a machine id as a number", JSON.stringify({ ...SESSION, machineId: 7 }), null],
    ["not JSON", "{appareillé", null],
    ["JSON that is not an object", '"ws-tauri"', null],
    ["nothing", null, null],
  ])("with %s", (_name, raw, expected) => {
    expect(readStoredPairing(raw, NOW)).toEqual(expected);
  });

  it("is read when the page loads, and an unusable one is ignored", async () => {
    for (const [raw, expected] of [
      [JSON.stringify(SESSION), SESSION],
      [JSON.stringify({ ...SESSION, machineName: "" }), null],
    ] as const) {
      localStorage.setItem(PAIRING_STORAGE_KEY, raw);
      vi.resetModules();
      const fresh = await import("./pairing-store");
      expect(fresh.currentPairingSession()).toEqual(expected);
    }
  });
});

describe("PairingStore", () => {
  it("writes the pairing on every change and removes it when cleared", () => {
    PairingStore.getState().setSession(SESSION);
    expect(JSON.parse(localStorage.getItem(PAIRING_STORAGE_KEY)!)).toEqual(SESSION);
    PairingStore.getState().clearSession();
    expect(localStorage.getItem(PAIRING_STORAGE_KEY)).toBeNull();
    expect(PairingStore.getState().session).toBeNull();
  });

  it("keeps the machines by id, and a replacement list replaces them all", () => {
    const { upsertMachine, removeMachine, replaceMachines } = PairingStore.getState();
    upsertMachine({ id: "a", name: "A", os: "Linux", version: "Orvane" });
    upsertMachine({ id: "a", name: "A2", os: "Linux", version: "Orvane" });
    upsertMachine({ id: "b", name: "B", os: "Linux", version: "Orvane" });
    removeMachine("b");
    expect(Object.values(PairingStore.getState().machines).map((m) => m.name)).toEqual(["A2"]);
    replaceMachines([{ id: "c", name: "C", os: "", version: "" }]);
    expect(Object.keys(PairingStore.getState().machines)).toEqual(["c"]);
  });

  it("forgets the pairing when another account signs in, not when the same one comes back", () => {
    const signIn = (id: string | null) =>
      AuthStore.setState(
        id
          ? { isAuthenticated: true, authReady: true, user: { id }, accessToken: "t" }
          : { isAuthenticated: false, authReady: true, user: null, accessToken: null },
      );
    signIn("ada");
    PairingStore.getState().setSession(SESSION);
    // A stored session being settled has no scope for a moment.
    AuthStore.setState({ authReady: false });
    signIn("ada");
    expect(PairingStore.getState().session).toEqual(SESSION);

    signIn("bob");
    expect(PairingStore.getState().session).toBeNull();
    expect(localStorage.getItem(PAIRING_STORAGE_KEY)).toBeNull();

    PairingStore.getState().setSession(SESSION);
    signIn(null);
    expect(PairingStore.getState().session).toBeNull();
  });
});
