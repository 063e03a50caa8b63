import {
  judgePairingGuess,
  type PairingChallenge,
  type PairingGuessResult,
} from "../pairing/challenge";
import type { MachineRecord } from "../pairing/machines";
import type { PairingChallengeApi } from "../pairing/pairing-api";

/** The service's side of challenges, one per machine, on the test's clock. */
export class FakeChallenges implements PairingChallengeApi {
  readonly held = new Map<string, PairingChallenge>();
  failing = false;
  /** Answers of `get` wait for this when set. */
  gate: Promise<void> | null = null;
  calls: string[] = [];

  constructor(private readonly clock: { now: number }) {}

  private check(operation: string) {
    this.calls.push(operation);
    if (this.failing) throw new Error("réseau");
  }

  save(challenge: PairingChallenge) {
    this.check("save");
    // The service answers its own copy.
    const stored = { ...challenge, options: [...challenge.options] };
    this.held.set(challenge.machineId, stored);
    return Promise.resolve({ ...stored });
  }

  async get(machineId: string) {
    this.check(`get ${machineId}`);
    const found = this.held.get(machineId) ?? null;
    await this.gate;
    return found && this.clock.now < found.expiresAt ? { ...found } : null;
  }

  guess(machineId: string, value: number): Promise<PairingGuessResult> {
    this.check(`guess ${value}`);
    const found = this.held.get(machineId);
    if (!found) return Promise.resolve("no-challenge");
    const result = judgePairingGuess(found, value, this.clock.now);
    if (result !== "wrong") this.held.delete(machineId);
    return Promise.resolve(result);
  }

  clear(machineId: string) {
    this.check(`clear ${machineId}`);
    this.held.delete(machineId);
    return Promise.resolve();
  }
}

/** The desktop program of the account, as the registry lists it. */
export const LISTED_COMPUTER: MachineRecord = {
  id: "ws-tauri",
  name: "Ordinateur de Ada",
  os: "Linux",
  version: "Orvane",
};
