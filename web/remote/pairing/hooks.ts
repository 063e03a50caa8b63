import { useCallback, useEffect, useMemo, useSyncExternalStore } from "react";
import { AuthStore, useAuthStore } from "../../account";
import { currentWorkstation } from "../../dictation";
import { isMobileWeb } from "../../shared/platform";
import type { PairingChallenge, PairingGuessResult } from "./challenge";
import {
  MACHINE_VERSION,
  machineDisplayName,
  osFromUserAgent,
  type MachineRecord,
} from "./machines";
import { getMachineRegistryApi, type MachineRegistryApi } from "./pairing-api";
import {
  getPairingService,
  type BeginChallengeResult,
  type PairingService,
} from "./pairing-service";
import { usePairingStore, type PairingSession } from "./pairing-store";

export const PAIRING_TIMING = {
  syncMs: 1_000,
  listMs: 8_000,
  registerMs: 15_000,
  viewRefreshMs: 500,
} as const;

export interface RemotePairing {
  machines: MachineRecord[];
  session: PairingSession | null;
  challenge: PairingChallenge | null;
  beginChallenge(machineId: string): Promise<BeginChallengeResult>;
  guess(value: number): Promise<PairingGuessResult>;
  cancelChallenge(): Promise<void>;
  unpair(): void;
  registerMachine(record: MachineRecord): void;
  unregisterMachine(id: string): void;
}

/** Runs `task` now and every `ms`, never two at once; stops when the returned function runs. */
function repeat(task: () => Promise<unknown>, ms: number): () => void {
  let running = false;
  const run = () => {
    if (running) return;
    running = true;
    void task()
      .catch(() => undefined)
      .finally(() => {
        running = false;
      });
  };
  run();
  const timer = setInterval(run, ms);
  return () => clearInterval(timer);
}

export function useRemotePairing(service: PairingService = getPairingService()): RemotePairing {
  const subscribe = useCallback((listener: () => void) => service.onChange(listener), [service]);
  useSyncExternalStore(subscribe, () => service.version());
  const machinesById = usePairingStore((s) => s.machines);
  const session = usePairingStore((s) => s.session);
  const signedIn = useAuthStore((s) => !!s.accessToken);

  // The computer learns of a challenge a phone made for it; both sides see it end.
  useEffect(() => {
    if (!signedIn) return;
    return repeat(() => service.syncPending(), PAIRING_TIMING.syncMs);
  }, [service, signedIn]);

  const machines = useMemo(() => Object.values(machinesById), [machinesById]);
  return {
    machines,
    session,
    challenge: service.peekChallenge(),
    beginChallenge: useCallback((id: string) => service.beginChallenge(id), [service]),
    guess: useCallback((value: number) => service.guess(value), [service]),
    cancelChallenge: useCallback(() => service.cancelChallenge(), [service]),
    unpair: useCallback(() => service.unpair(), [service]),
    registerMachine: useCallback((r: MachineRecord) => service.registerMachine(r), [service]),
    unregisterMachine: useCallback((id: string) => service.unregisterMachine(id), [service]),
  };
}

const CLOCK_QUANTUM_MS = 100;

/**
 * The time for a countdown, re-read every half second while active; each tick also drops a
 * challenge whose time is up.
 */
export function useChallengeClock(service: PairingService, active: boolean): number {
  const subscribe = useCallback(
    (listener: () => void) => {
      if (!active) return () => undefined;
      const timer = setInterval(() => {
        service.pendingChallenge();
        listener();
      }, PAIRING_TIMING.viewRefreshMs);
      return () => clearInterval(timer);
    },
    [service, active],
  );
  // Coarse enough that two reads of one render agree; rounded up, so a fresh minute never
  // shows as "1:01".
  const read = useCallback(
    () => Math.ceil(service.time() / CLOCK_QUANTUM_MS) * CLOCK_QUANTUM_MS,
    [service],
  );
  return useSyncExternalStore(subscribe, read);
}

export interface MachineRegistryOptions {
  service?: PairingService;
  api?: MachineRegistryApi;
  phone?: boolean;
  userAgent?: string;
}

// Removing a record and announcing it again must reach the service in that order.
let registryQueue: Promise<unknown> = Promise.resolve();
function queued(task: () => Promise<unknown>): Promise<unknown> {
  registryQueue = registryQueue.then(task).catch(() => undefined);
  return registryQueue;
}

/**
 * A phone lists the account's machines; a computer announces itself while a token is held and
 * withdraws when it leaves, signs out or changes its name.
 */
export function useMachineRegistry(options: MachineRegistryOptions = {}): void {
  const service = options.service ?? getPairingService();
  const api = options.api ?? getMachineRegistryApi();
  const phone = options.phone ?? isMobileWeb();
  const userAgent = options.userAgent ?? navigator.userAgent;
  const signedIn = useAuthStore((s) => !!s.accessToken);
  // The account, not the token: a refreshed token must not withdraw and announce again.
  const account = useAuthStore((s) => s.user?.id ?? null);
  const firstName = useAuthStore((s) => s.user?.firstName ?? null);

  useEffect(() => {
    if (!phone || !signedIn) return;
    let live = true;
    const stop = repeat(async () => {
      const machines = await api.list();
      if (live) service.replaceMachines(machines);
    }, PAIRING_TIMING.listMs);
    return () => {
      live = false;
      stop();
    };
  }, [phone, signedIn, account, api, service]);

  useEffect(() => {
    if (phone) return;
    const record: MachineRecord = {
      id: currentWorkstation().id,
      name: machineDisplayName(firstName, userAgent),
      os: osFromUserAgent(userAgent),
      version: MACHINE_VERSION,
      online: true,
    };
    service.registerMachine(record);
    const stop = signedIn
      ? repeat(() => queued(() => api.register(record)), PAIRING_TIMING.registerMs)
      : () => undefined;
    return () => {
      stop();
      service.unregisterMachine(record.id);
      if (AuthStore.getState().accessToken) void queued(() => api.unregister(record.id));
    };
  }, [phone, signedIn, account, firstName, userAgent, api, service]);
}
