import { ownerKey } from "../auth/principal.js";
import { userOf } from "../auth/sessions.js";
import type { Family } from "../context.js";
import type { Db } from "../db.js";
import { HttpError } from "../http/errors.js";
import { bodyObject, oneOf, requireText, type JsonObject } from "../http/fields.js";

const SLOTS = ["classic", "ambient"] as const;
const MODES = ["dictation", "assistant", "consultation"] as const;
const SURFACES = ["in-app", "out-of-app"] as const;
const MAX_FIELD = 200;

/** The holder of a slot, as the client sends and reads it. */
export interface ClaimWire {
  workstation_id: string;
  workstation_kind: string;
  mode: string;
  surface: string;
  activity_id: string;
}

function slotOf(raw: string | undefined): string {
  const slot = raw ?? "";
  if (!(SLOTS as readonly string[]).includes(slot)) throw HttpError.of(422, "UNKNOWN_SLOT", slot);
  return slot;
}

function shortText(source: JsonObject, field: string): string {
  const value = requireText(source, field);
  if (value.length > MAX_FIELD) throw HttpError.of(422, "MISSING_FIELD", field);
  return value;
}

function claimOf(body: unknown): { claim: ClaimWire; steal: boolean } {
  const b = bodyObject(body);
  if (b.steal !== undefined && b.steal !== null && typeof b.steal !== "boolean") {
    throw HttpError.of(422, "MISSING_FIELD", "steal");
  }
  return {
    claim: {
      workstation_id: shortText(b, "workstation_id"),
      workstation_kind: shortText(b, "workstation_kind"),
      mode: oneOf(b, "mode", MODES),
      surface: oneOf(b, "surface", SURFACES),
      activity_id: shortText(b, "activity_id"),
    },
    steal: b.steal === true,
  };
}

/** The slots of each account; a claim lasts until its holder releases it or another takes it. */
class OccupancyStore {
  constructor(
    private readonly db: Db,
    private readonly now: () => number,
  ) {}

  holder(owner: string, slot: string): ClaimWire | null {
    const row = this.db
      .prepare(
        `SELECT workstation_id, workstation_kind, mode, surface, activity_id
         FROM occupancy WHERE owner = ? AND slot = ?`,
      )
      .get(owner, slot) as ClaimWire | undefined;
    return row ?? null;
  }

  /** The claim is granted, or the current holder is given back; one transaction decides. */
  claim(owner: string, slot: string, claim: ClaimWire, steal: boolean): ClaimWire | null {
    return this.db.transaction(() => {
      const current = this.holder(owner, slot);
      if (current && !steal && current.workstation_id !== claim.workstation_id) return current;
      this.db
        .prepare(
          `INSERT INTO occupancy (owner, slot, workstation_id, workstation_kind, mode, surface,
             activity_id, claimed_at)
           VALUES (@owner, @slot, @workstation_id, @workstation_kind, @mode, @surface,
             @activity_id, @at)
           ON CONFLICT (owner, slot) DO UPDATE SET workstation_id = excluded.workstation_id,
             workstation_kind = excluded.workstation_kind, mode = excluded.mode,
             surface = excluded.surface, activity_id = excluded.activity_id,
             claimed_at = excluded.claimed_at`,
        )
        .run({ owner, slot, ...claim, at: this.now() });
      return null;
    })();
  }

  /** Whether the workstation held the slot. */
  release(owner: string, slot: string, workstationId: string): boolean {
    const { changes } = this.db
      .prepare("DELETE FROM occupancy WHERE owner = ? AND slot = ? AND workstation_id = ?")
      .run(owner, slot, workstationId);
    return changes > 0;
  }
}

/** The holder as the account's devices read it on their data sockets. */
function occupantEvent(slot: string, claim: ClaimWire | null) {
  return {
    type: "occupancy.changed",
    slot,
    occupant: claim && {
      workstationId: claim.workstation_id,
      workstationKind: claim.workstation_kind,
      mode: claim.mode,
      surface: claim.surface,
      activityId: claim.activity_id,
    },
  };
}

/** One live dictation per slot and account, across the account's workstations. */
export const occupancyFamily: Family = {
  name: "occupancy",
  migrations: [
    {
      id: "occupancy-001",
      sql: `
        CREATE TABLE occupancy (
          owner TEXT NOT NULL,
          slot TEXT NOT NULL,
          workstation_id TEXT NOT NULL,
          workstation_kind TEXT NOT NULL,
          mode TEXT NOT NULL,
          surface TEXT NOT NULL,
          activity_id TEXT NOT NULL,
          claimed_at INTEGER NOT NULL,
          PRIMARY KEY (owner, slot)
        );
      `,
    },
  ],
  routes: ({ db, now, events }) => {
    const store = new OccupancyStore(db, now);
    const path = "/api/v1/voice-recognition/occupancy/:slot";
    return [
      {
        method: "GET",
        path,
        operation: "occupancy.get",
        auth: "user",
        handle: ({ params, principal }) => {
          const owner = ownerKey(userOf(principal));
          return { body: { occupant: store.holder(owner, slotOf(params.slot)) } };
        },
      },
      {
        method: "PUT",
        path,
        operation: "occupancy.claim",
        auth: "user",
        handle: ({ params, body, principal }) => {
          const owner = ownerKey(userOf(principal));
          const slot = slotOf(params.slot);
          const { claim, steal } = claimOf(body);
          const holder = store.claim(owner, slot, claim, steal);
          if (holder) throw HttpError.of(409, "OCCUPANCY_CONFLICT", "", { occupant: holder });
          events.publish(owner, occupantEvent(slot, claim));
          return { body: { occupant: claim } };
        },
      },
      {
        method: "DELETE",
        path,
        operation: "occupancy.release",
        auth: "user",
        handle: ({ params, query, principal }) => {
          const owner = ownerKey(userOf(principal));
          const slot = slotOf(params.slot);
          const workstationId = query.get("workstation_id")?.trim();
          if (!workstationId) throw HttpError.of(422, "MISSING_FIELD", "workstation_id");
          if (store.release(owner, slot, workstationId)) {
            events.publish(owner, occupantEvent(slot, null));
          }
          return {};
        },
      },
    ];
  },
};
