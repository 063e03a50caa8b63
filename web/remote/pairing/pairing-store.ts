import { create } from "zustand";
import { currentStorageScope, onStorageScopeChange, type StorageScope } from "../../account";
import type { MachineRecord } from "./machines";

export const PAIRING_STORAGE_KEY = "orvane.remote-pairing.v1";

/** The computer this phone is the microphone of. */
export interface PairingSession {
  machineId: string;
  machineName: string;
  /** ISO time. */
  pairedAt: string;
}

export interface PairingState {
  machines: Record<string, MachineRecord>;
  session: PairingSession | null;
  upsertMachine(record: MachineRecord): void;
  removeMachine(id: string): void;
  replaceMachines(records: readonly MachineRecord[]): void;
  setSession(session: PairingSession): void;
  clearSession(): void;
}

const filled = (value: unknown): value is string =>
  typeof value === "string" && value.trim() !== "";

/** A stored pairing; none unless both the machine id and its name are non-empty texts. */
export function readStoredPairing(
  raw: string | null,
  now: number = Date.now(),
): PairingSession | null {
  if (raw === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const { machineId, machineName, pairedAt } = value as Record<string, unknown>;
  if (!filled(machineId) || !filled(machineName)) return null;
  return {
    machineId,
    machineName,
    pairedAt: typeof pairedAt === "string" && pairedAt ? pairedAt : new Date(now).toISOString(),
  };
}

function readStorage(): string | null {
  try {
    return localStorage.getItem(PAIRING_STORAGE_KEY);
  } catch {
    return null;
  }
}

function writeStorage(session: PairingSession | null): void {
  try {
    if (session) localStorage.setItem(PAIRING_STORAGE_KEY, JSON.stringify(session));
    else localStorage.removeItem(PAIRING_STORAGE_KEY);
  } catch {
    // The pairing lives on in memory for this visit.
  }
}

/** The machines the page knows of and this phone's pairing, the pairing kept in web storage. */
export const PairingStore = create<PairingState>()((set) => ({
  machines: {},
  session: readStoredPairing(readStorage()),
  upsertMachine: (record) => set((s) => ({ machines: { ...s.machines, [record.id]: record } })),
  removeMachine: (id) =>
    set((s) => {
      if (!(id in s.machines)) return s;
      const machines = { ...s.machines };
      delete machines[id];
      return { machines };
    }),
  replaceMachines: (records) =>
    set({ machines: Object.fromEntries(records.map((record) => [record.id, record])) }),
  setSession: (session) => {
    writeStorage(session);
    set({ session });
  },
  clearSession: () => {
    writeStorage(null);
    set({ session: null });
  },
}));

/** The same store, named as a hook for components. */
export const usePairingStore = PairingStore;

export function currentPairingSession(): PairingSession | null {
  return PairingStore.getState().session;
}

// The stored machine ids are the same for every account ("ws-tauri"), so a pairing made under
// one account must not survive into another: it would reach that account's computer unasked.
let accountScope: StorageScope | null = currentStorageScope();
onStorageScopeChange((next) => {
  if (next === null) return;
  const left = accountScope?.startsWith("u:") === true && next !== accountScope;
  accountScope = next;
  if (left && PairingStore.getState().session) PairingStore.getState().clearSession();
});
