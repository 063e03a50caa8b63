import { ApiError, apiFetch, AuthStore } from "../account";
import type { OccupancySlot } from "../workspace";
import type { ActivityMode, ActivitySurface } from "./activity";

export interface OccupancyClaim {
  workstationId: string;
  workstationKind: string;
  mode: ActivityMode;
  surface: ActivitySurface;
  activityId: string;
}

export type ClaimResult = { status: "acquired" } | { status: "held"; occupant: OccupancyClaim };

export const OCCUPANCY_PATH = "/api/v1/voice-recognition/occupancy/";

export function claimToWire(claim: OccupancyClaim, steal = false): Record<string, unknown> {
  return {
    workstation_id: claim.workstationId,
    workstation_kind: claim.workstationKind,
    mode: claim.mode,
    surface: claim.surface,
    activity_id: claim.activityId,
    ...(steal ? { steal: true } : {}),
  };
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** A holder as the service sends it; none without a usable `workstation_id`. */
export function claimFromWire(value: unknown): OccupancyClaim | null {
  if (!value || typeof value !== "object") return null;
  const wire = value as Record<string, unknown>;
  const workstationId = text(wire.workstation_id);
  if (!workstationId) return null;
  const mode = text(wire.mode);
  const surface = text(wire.surface);
  return {
    workstationId,
    workstationKind: text(wire.workstation_kind),
    mode: mode === "assistant" || mode === "consultation" ? mode : "dictation",
    surface: surface === "in-app" ? "in-app" : "out-of-app",
    activityId: text(wire.activity_id),
  };
}

function occupantOf409(error: ApiError): OccupancyClaim | null {
  try {
    return claimFromWire((JSON.parse(error.message) as { occupant?: unknown } | null)?.occupant);
  } catch {
    return null;
  }
}

/** The decision of a claim against the current holder, wherever the slot is kept. */
export function decideLocalClaim(
  holder: OccupancyClaim | null,
  claim: OccupancyClaim,
  steal: boolean,
): ClaimResult {
  if (!holder || holder.workstationId === claim.workstationId || steal)
    return { status: "acquired" };
  return { status: "held", occupant: holder };
}

/** The page's own slots: used when the service cannot keep them. */
export class LocalOccupancy {
  private readonly slots = new Map<OccupancySlot, OccupancyClaim>();

  get(slot: OccupancySlot): OccupancyClaim | null {
    return this.slots.get(slot) ?? null;
  }

  claim(slot: OccupancySlot, claim: OccupancyClaim, steal = false): ClaimResult {
    const result = decideLocalClaim(this.get(slot), claim, steal);
    if (result.status === "acquired") this.slots.set(slot, { ...claim });
    return result;
  }

  release(slot: OccupancySlot, workstationId: string): void {
    if (this.slots.get(slot)?.workstationId === workstationId) this.slots.delete(slot);
  }
}

/** Only a service without the endpoint stops being asked; an outage decides one operation. */
export function isOccupancyEndpointMissing(error: unknown): boolean {
  return error instanceof ApiError && [404, 405, 501].includes(error.status);
}

function isPassingOutage(error: unknown): boolean {
  if (error instanceof ApiError) return error.status >= 500;
  // fetch rejects with a TypeError when nothing answered
  return error instanceof TypeError;
}

export interface OccupancyClientOptions {
  fetch?: typeof apiFetch;
  hasAccessToken?: () => boolean;
  local?: LocalOccupancy;
}

/** The account's slots on the service, with the page's own slots as the fallback. */
export class OccupancyClient {
  private endpointMissing = false;
  private readonly fetch: typeof apiFetch;
  private readonly hasAccessToken: () => boolean;
  readonly local: LocalOccupancy;

  constructor(options: OccupancyClientOptions = {}) {
    this.fetch = options.fetch ?? apiFetch;
    this.hasAccessToken = options.hasAccessToken ?? (() => !!AuthStore.getState().accessToken);
    this.local = options.local ?? new LocalOccupancy();
  }

  isLocal(): boolean {
    return this.endpointMissing || !this.hasAccessToken();
  }

  private async remote<T>(operation: () => Promise<T>, locally: () => T): Promise<T> {
    if (this.isLocal()) return locally();
    try {
      return await operation();
    } catch (error) {
      if (isOccupancyEndpointMissing(error)) {
        this.endpointMissing = true;
        return locally();
      }
      if (isPassingOutage(error)) return locally();
      throw error;
    }
  }

  get(slot: OccupancySlot): Promise<OccupancyClaim | null> {
    return this.remote(
      async () => {
        const body = await this.fetch<{ occupant?: unknown }>(OCCUPANCY_PATH + slot);
        return claimFromWire(body?.occupant);
      },
      () => this.local.get(slot),
    );
  }

  claim(
    slot: OccupancySlot,
    claim: OccupancyClaim,
    options: { steal?: boolean } = {},
  ): Promise<ClaimResult> {
    const steal = options.steal === true;
    return this.remote(
      async () => {
        try {
          await this.fetch(OCCUPANCY_PATH + slot, {
            method: "PUT",
            body: claimToWire(claim, steal),
          });
          return { status: "acquired" } as ClaimResult;
        } catch (error) {
          if (error instanceof ApiError && error.status === 409)
            return { status: "held", occupant: occupantOf409(error) ?? claim } as ClaimResult;
          throw error;
        }
      },
      () => this.local.claim(slot, claim, steal),
    );
  }

  release(slot: OccupancySlot, workstationId: string): Promise<void> {
    // A claim decided here during an outage must not outlive its activity either.
    this.local.release(slot, workstationId);
    return this.remote(
      async () => {
        await this.fetch(
          `${OCCUPANCY_PATH}${slot}?workstation_id=${encodeURIComponent(workstationId)}`,
          {
            method: "DELETE",
          },
        );
      },
      () => this.local.release(slot, workstationId),
    );
  }
}
