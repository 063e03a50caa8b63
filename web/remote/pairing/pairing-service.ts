import type { StoreApi } from "zustand";
import { currentWorkstation } from "../../dictation";
import { isMobileWeb } from "../../shared/platform";
import {
  createPairingChallenge,
  defaultEntropy,
  judgePairingGuess,
  type Entropy,
  type PairingChallenge,
  type PairingGuessResult,
} from "./challenge";
import type { MachineRecord } from "./machines";
import { createPairingChallengeApi, type PairingChallengeApi } from "./pairing-api";
import { PairingStore, type PairingSession, type PairingState } from "./pairing-store";

export type BeginChallengeResult =
  | { status: "ready"; challenge: PairingChallenge }
  | { status: "unknown-machine" }
  | { status: "unavailable" };

export interface PairingServiceOptions {
  store?: StoreApi<PairingState>;
  /** None: challenges are kept and judged in this page only. */
  challenges?: PairingChallengeApi | null;
  /** This computer's workstation id; none on a phone. */
  localMachineId?: string | null;
  now?: () => number;
  entropy?: Entropy;
}

const sameChallenge = (a: PairingChallenge | null, b: PairingChallenge | null) =>
  a?.machineId === b?.machineId && a?.correct === b?.correct && a?.expiresAt === b?.expiresAt;

/** Both sides' pairing: the machines, the one pending challenge and the phone's session. */
export class PairingService {
  private readonly store: StoreApi<PairingState>;
  private readonly challenges: PairingChallengeApi | null;
  private readonly localMachineId: string | null;
  private readonly now: () => number;
  private readonly entropy: Entropy;
  private pending: PairingChallenge | null = null;
  private readonly listeners = new Set<() => void>();
  private changes = 0;
  /** Moves at each local decision, so that a synchronisation answered meanwhile is dropped. */
  private generation = 0;
  private settling = 0;

  constructor(options: PairingServiceOptions = {}) {
    this.store = options.store ?? PairingStore;
    this.challenges = options.challenges ?? null;
    this.localMachineId = options.localMachineId ?? null;
    this.now = options.now ?? Date.now;
    this.entropy = options.entropy ?? defaultEntropy;
  }

  onChange(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Moves at every notification: the views' snapshot. */
  version(): number {
    return this.changes;
  }

  private notify(): void {
    this.changes += 1;
    for (const listener of [...this.listeners]) listener();
  }

  private setPending(challenge: PairingChallenge | null): void {
    this.generation += 1;
    this.pending = challenge;
    this.notify();
  }

  listMachines(): MachineRecord[] {
    return Object.values(this.store.getState().machines);
  }

  registerMachine(record: MachineRecord): void {
    this.store.getState().upsertMachine(record);
    this.notify();
  }

  unregisterMachine(id: string): void {
    this.store.getState().removeMachine(id);
    if (this.pending?.machineId === id) this.setPending(null);
    else this.notify();
  }

  replaceMachines(records: readonly MachineRecord[]): void {
    this.store.getState().replaceMachines(records);
    if (this.pending && !records.some((r) => r.id === this.pending?.machineId)) {
      this.setPending(null);
    } else this.notify();
  }

  /** The pending challenge; one whose time is up is dropped here. */
  pendingChallenge(): PairingChallenge | null {
    if (this.pending && this.now() >= this.pending.expiresAt) this.setPending(null);
    return this.pending;
  }

  /** The pending challenge as it is, for rendering: dropping it is left to the timers. */
  peekChallenge(): PairingChallenge | null {
    return this.pending;
  }

  /** The service's clock, for countdowns that must agree with its expiry decisions. */
  time(): number {
    return this.now();
  }

  session(): PairingSession | null {
    return this.store.getState().session;
  }

  private async settle<T>(work: () => Promise<T>): Promise<T> {
    this.settling += 1;
    this.generation += 1;
    try {
      return await work();
    } finally {
      this.settling -= 1;
      this.generation += 1;
    }
  }

  async beginChallenge(machineId: string): Promise<BeginChallengeResult> {
    const machine = this.store.getState().machines[machineId];
    if (!machine) return { status: "unknown-machine" };
    const made = createPairingChallenge(machine, this.now(), this.entropy);
    const api = this.challenges;
    if (!api) {
      this.setPending(made);
      return { status: "ready", challenge: made };
    }
    return this.settle(async () => {
      let stored: PairingChallenge;
      try {
        stored = await api.save(made);
      } catch {
        return { status: "unavailable" as const };
      }
      this.setPending(stored);
      return { status: "ready" as const, challenge: stored };
    });
  }

  /**
   * Follows the service's challenge of a machine: the given one, else this computer, else the
   * pending challenge's machine.
   */
  async syncPending(machineId?: string): Promise<PairingChallenge | null> {
    const target = machineId ?? this.localMachineId ?? this.pending?.machineId;
    const api = this.challenges;
    // A guess, start or cancellation in flight decides the challenge itself.
    if (!target || !api || this.settling > 0) return this.pendingChallenge();
    const generation = this.generation;
    let fetched: PairingChallenge | null;
    try {
      fetched = await api.get(target);
    } catch {
      return this.pendingChallenge();
    }
    if (generation !== this.generation) return this.pendingChallenge();
    const next = fetched && this.now() < fetched.expiresAt ? fetched : null;
    if (!sameChallenge(next, this.pending)) this.setPending(next);
    else this.pending = next;
    return this.pending;
  }

  async guess(value: number): Promise<PairingGuessResult> {
    const challenge = this.pending;
    if (!challenge) return "no-challenge";
    // Judged here already: a tap at the last moment says why nothing happened.
    if (this.now() >= challenge.expiresAt) {
      this.setPending(null);
      return "expired";
    }
    const api = this.challenges;
    const result = await this.settle(async (): Promise<PairingGuessResult> => {
      if (!api) return judgePairingGuess(challenge, value, this.now());
      try {
        return await api.guess(challenge.machineId, value);
      } catch {
        return "no-challenge";
      }
    });
    if (result === "paired") {
      const machine = this.store.getState().machines[challenge.machineId];
      this.store.getState().setSession({
        machineId: challenge.machineId,
        machineName: challenge.machineName || machine?.name || challenge.machineId,
        pairedAt: new Date(this.now()).toISOString(),
      });
      this.setPending(null);
    } else if (result === "expired") {
      this.setPending(null);
    }
    return result;
  }

  async cancelChallenge(): Promise<void> {
    const challenge = this.pending;
    this.setPending(null);
    const api = this.challenges;
    if (!challenge || !api) return;
    await this.settle(async () => {
      try {
        await api.clear(challenge.machineId);
      } catch {
        // The service lets it expire.
      }
    });
  }

  unpair(): void {
    this.store.getState().clearSession();
    this.setPending(null);
  }
}

let pageService: PairingService | null = null;

/** The page's single service: a computer follows its own workstation id, a phone none. */
export function getPairingService(): PairingService {
  pageService ??= new PairingService({
    challenges: createPairingChallengeApi(),
    localMachineId: isMobileWeb() ? null : currentWorkstation().id,
  });
  return pageService;
}
