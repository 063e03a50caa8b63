import { apiFetch } from "../../account";
import {
  challengeFromWire,
  guessResultOf,
  type PairingChallenge,
  type PairingGuessResult,
} from "./challenge";
import { machineFromWire, type MachineRecord } from "./machines";

const CHALLENGES_PATH = "/api/v1/voice-recognition/pairing-challenges";
const MACHINES_PATH = "/api/v1/voice-recognition/machines";

export interface PairingChallengeApi {
  /** The challenge as the service stored it. */
  save(challenge: PairingChallenge): Promise<PairingChallenge>;
  get(machineId: string): Promise<PairingChallenge | null>;
  guess(machineId: string, value: number): Promise<PairingGuessResult>;
  clear(machineId: string): Promise<void>;
}

export interface MachineRegistryApi {
  register(record: MachineRecord): Promise<void>;
  unregister(id: string): Promise<void>;
  list(): Promise<MachineRecord[]>;
}

type Fetch = typeof apiFetch;

const challengePath = (machineId: string) => `${CHALLENGES_PATH}/${encodeURIComponent(machineId)}`;

export function createPairingChallengeApi(fetch: Fetch = apiFetch): PairingChallengeApi {
  return {
    async save(challenge) {
      const stored = challengeFromWire(
        await fetch(CHALLENGES_PATH, { method: "POST", body: challenge }),
      );
      if (!stored) throw new Error("PAIRING_CHALLENGE_UNREADABLE");
      return stored;
    },
    async get(machineId) {
      const answer = await fetch<{ challenge?: unknown }>(challengePath(machineId));
      const wire = answer?.challenge;
      if (wire === undefined || wire === null) return null;
      const challenge = challengeFromWire(wire);
      if (!challenge) throw new Error("PAIRING_CHALLENGE_UNREADABLE");
      return challenge;
    },
    async guess(machineId, value) {
      const answer = await fetch<{ result?: unknown }>(`${challengePath(machineId)}/guess`, {
        method: "POST",
        body: { value },
      });
      return guessResultOf(answer?.result);
    },
    async clear(machineId) {
      await fetch(challengePath(machineId), { method: "DELETE" });
    },
  };
}

export function createMachineRegistryApi(fetch: Fetch = apiFetch): MachineRegistryApi {
  return {
    async register(record) {
      const { id, name, os, version } = record;
      await fetch(MACHINES_PATH, {
        method: "PUT",
        body: { id, name, os, version, online: record.online !== false },
      });
    },
    async unregister(id) {
      await fetch(`${MACHINES_PATH}/${encodeURIComponent(id)}`, { method: "DELETE" });
    },
    async list() {
      const answer = await fetch<{ machines?: unknown }>(MACHINES_PATH);
      const listed = Array.isArray(answer?.machines) ? answer.machines : [];
      return listed.map(machineFromWire).filter((m): m is MachineRecord => m !== null);
    },
  };
}

let registryApi: MachineRegistryApi | null = null;

/** The page's single registry client. */
export function getMachineRegistryApi(): MachineRegistryApi {
  registryApi ??= createMachineRegistryApi();
  return registryApi;
}
