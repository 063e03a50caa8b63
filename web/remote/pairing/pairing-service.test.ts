import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PairingChallenge } from "./challenge";
import { FakeChallenges, LISTED_COMPUTER } from "../testing/fake-pairing-challenges";
import type { MachineRecord } from "./machines";
import type { PairingChallengeApi } from "./pairing-api";
import { PairingService } from "./pairing-service";
import { PairingStore } from "./pairing-store";

const COMPUTER = LISTED_COMPUTER;
const BROWSER: MachineRecord = {
  id: "ws-web-desktop",
  name: "PC Windows",
  os: "Windows",
  version: "Orvane",
};

let clock: { now: number };
let api: FakeChallenges;

beforeEach(() => {
  clock = { now: 1_000_000 };
  api = new FakeChallenges(clock);
  PairingStore.setState({ machines: {}, session: null });
});

function phone(challenges: PairingChallengeApi | null = api) {
  const service = new PairingService({
    challenges,
    now: () => clock.now,
    entropy: () => 0.5,
  });
  service.replaceMachines([COMPUTER, BROWSER]);
  return service;
}

function computer(id = COMPUTER.id) {
  return new PairingService({ challenges: api, localMachineId: id, now: () => clock.now });
}

async function began(service: PairingService, machineId = COMPUTER.id): Promise<PairingChallenge> {
  const result = await service.beginChallenge(machineId);
  if (result.status !== "ready") throw new Error(result.status);
  return result.challenge;
}

const wrongOf = (c: PairingChallenge) => c.options.find((n) => n !== c.correct)!;

describe("starting a challenge", () => {
  it("saves it on the service for a known machine and keeps the stored answer", async () => {
    const service = phone();
    const challenge = await began(service);
    expect(challenge).toMatchObject({ machineId: "ws-tauri", machineName: "Ordinateur de Ada" });
    expect(challenge.expiresAt).toBe(clock.now + 60_000);
    expect(service.pendingChallenge()).toEqual(api.held.get("ws-tauri"));
  });

  it.each([
    ["a machine the store does not know", "ws-ailleurs", false, "unknown-machine"],
    ["a service that cannot save it", COMPUTER.id, true, "unavailable"],
  ])("refuses %s and keeps nothing", async (_name, machineId, failing, status) => {
    const service = phone();
    api.failing = failing;
    expect(await service.beginChallenge(machineId)).toEqual({ status });
    expect(service.pendingChallenge()).toBeNull();
  });

  it("without a service keeps and judges the challenge in the page", async () => {
    const service = phone(null);
    const challenge = await began(service);
    expect(await service.guess(wrongOf(challenge))).toBe("wrong");
    expect(await service.guess(challenge.correct)).toBe("paired");
    expect(service.session()?.machineId).toBe("ws-tauri");
  });
});

describe("both sides following the service", () => {
  it("shows the computer the phone's challenge, and drops it on both once refused", async () => {
    const p = phone();
    const c = computer();
    const challenge = await began(p);
    expect(await c.syncPending()).toEqual(challenge);

    await c.cancelChallenge();
    expect(api.calls).toContain("clear ws-tauri");
    expect(c.pendingChallenge()).toBeNull();
    expect(await p.syncPending()).toBeNull();
    expect(p.pendingChallenge()).toBeNull();
  });

  it("drops an expired challenge at the next synchronisation, and at any read", async () => {
    const p = phone();
    const c = computer();
    await began(p);
    await c.syncPending();
    clock.now += 60_000;
    expect(p.pendingChallenge()).toBeNull();
    expect(c.peekChallenge()).not.toBeNull();
    expect(await c.syncPending()).toBeNull();
  });

  it("asks about the given machine, else its own, else the pending challenge's", async () => {
    const p = phone();
    await p.syncPending();
    expect(api.calls).toEqual([]);
    await began(p, BROWSER.id);
    await p.syncPending();
    await computer().syncPending();
    await computer().syncPending("autre");
    expect(api.calls.filter((c) => c.startsWith("get"))).toEqual([
      "get ws-web-desktop",
      "get ws-tauri",
      "get autre",
    ]);
  });

  it("keeps its challenge when the service cannot be asked", async () => {
    const p = phone();
    const challenge = await began(p);
    api.failing = true;
    expect(await p.syncPending()).toEqual(challenge);
  });

  it("notifies only when the challenge changed", async () => {
    const p = phone();
    const c = computer();
    const seen = vi.fn();
    const stop = c.onChange(seen);
    await c.syncPending();
    expect(seen).not.toHaveBeenCalled();
    await began(p);
    await c.syncPending();
    await c.syncPending();
    expect(seen).toHaveBeenCalledTimes(1);
    clock.now += 1_000;
    await began(p); // a new number for the same machine
    await c.syncPending();
    expect(seen).toHaveBeenCalledTimes(2);
    stop();
    await c.cancelChallenge();
    expect(seen).toHaveBeenCalledTimes(2);
  });

  it("does not bring back a challenge refused while an answer was on its way", async () => {
    const p = phone();
    const c = computer();
    await began(p);
    await c.syncPending();
    let open!: () => void;
    api.gate = new Promise((resolve) => (open = resolve));
    const late = c.syncPending();
    await c.cancelChallenge();
    open();
    expect(await late).toBeNull();
    expect(c.pendingChallenge()).toBeNull();
  });
});

describe("guessing", () => {
  it("pairs on the right number: the session is stored and the challenge gone on both sides", async () => {
    const p = phone();
    const challenge = await began(p);
    expect(await p.guess(challenge.correct)).toBe("paired");
    expect(p.session()).toEqual({
      machineId: "ws-tauri",
      machineName: "Ordinateur de Ada",
      pairedAt: new Date(clock.now).toISOString(),
    });
    expect(PairingStore.getState().session?.machineId).toBe("ws-tauri");
    expect(p.pendingChallenge()).toBeNull();
    expect(await computer().syncPending()).toBeNull();
  });

  it("keeps the challenge after a wrong number", async () => {
    const p = phone();
    const challenge = await began(p);
    expect(await p.guess(wrongOf(challenge))).toBe("wrong");
    expect(p.pendingChallenge()).toEqual(challenge);
    expect(p.session()).toBeNull();
  });

  it.each([
    ["the page's clock", 0],
    ["the service's answer", 1],
  ])("is expired at exactly the expiry by %s, even with the right number", async (_name, ahead) => {
    const p = phone();
    const challenge = await began(p);
    clock.now = challenge.expiresAt - ahead;
    api.held.get(COMPUTER.id)!.expiresAt = clock.now;
    expect(await p.guess(challenge.correct)).toBe("expired");
    expect(p.peekChallenge()).toBeNull();
    expect(p.session()).toBeNull();
  });

  it.each([
    ["without a challenge", false, false],
    ["when the guess cannot be sent", true, true],
  ])("answers no-challenge %s and changes nothing", async (_name, begin, failing) => {
    const p = phone();
    const challenge = begin ? await began(p) : null;
    api.failing = failing;
    expect(await p.guess(42)).toBe("no-challenge");
    expect(p.peekChallenge()).toEqual(challenge);
    expect(p.session()).toBeNull();
  });
});

describe("machines and unpairing", () => {
  it.each([
    ["removing its machine", (s: PairingService) => s.unregisterMachine(COMPUTER.id)],
    ["a list without its machine", (s: PairingService) => s.replaceMachines([BROWSER])],
    ["unpairing", (s: PairingService) => s.unpair()],
  ])("%s drops the pending challenge", async (_name, act) => {
    const p = phone();
    await began(p);
    act(p);
    expect(p.pendingChallenge()).toBeNull();
  });

  it("keeps the challenge when another machine goes, and unpairing clears the session", async () => {
    const p = phone();
    const challenge = await began(p);
    p.unregisterMachine(BROWSER.id);
    expect(p.pendingChallenge()).toEqual(challenge);
    await p.guess(challenge.correct);
    expect(p.session()).not.toBeNull();
    p.unpair();
    expect(p.session()).toBeNull();
    expect(p.listMachines().map((m) => m.id)).toEqual(["ws-tauri"]);
  });

  it("ignores a failure to delete the service's challenge", async () => {
    const p = phone();
    await began(p);
    api.failing = true;
    await expect(p.cancelChallenge()).resolves.toBeUndefined();
    expect(p.pendingChallenge()).toBeNull();
  });
});
