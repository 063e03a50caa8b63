import { ownerKey } from "../auth/principal.js";
import { userOf } from "../auth/sessions.js";
import type { Family } from "../context.js";
import type { Db } from "../db.js";
import { HttpError } from "../http/errors.js";
import {
  isObject,
  machineIdOf,
  machineIdParam,
  optionalText,
  type JsonObject,
} from "../http/fields.js";

const BASE = "/api/v1/voice-recognition";
const MAX_TEXT = 200;
/** A computer renews its record every 15 s; three missed renewals make it offline. */
export const MACHINE_ONLINE_MS = 45_000;

export interface ChallengeWire {
  machineId: string;
  machineName: string;
  correct: number;
  options: number[];
  expiresAt: number;
}

export interface MachineWire {
  id: string;
  name: string;
  os: string;
  version: string;
  online: boolean;
}

export type GuessResult = "paired" | "wrong" | "expired" | "no-challenge";

function objectBody(body: unknown): JsonObject {
  if (!isObject(body)) throw HttpError.of(422, "BODY_NOT_OBJECT");
  return body;
}

function shortText(source: JsonObject, field: string): string {
  const value = optionalText(source, field) ?? "";
  if (value.length > MAX_TEXT) throw HttpError.of(422, "MISSING_FIELD", field);
  return value;
}

function twoDigits(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 10 && value <= 99;
}

/** A challenge a phone may save: three distinct two-digit options holding the correct one. */
function challengeOf(body: unknown, now: number): ChallengeWire {
  const b = objectBody(body);
  const machineId = machineIdOf(b, "machineId");
  const machineName = shortText(b, "machineName");
  if (!twoDigits(b.correct)) throw HttpError.of(422, "MISSING_FIELD", "correct");
  const options = b.options;
  if (
    !Array.isArray(options) ||
    options.length !== 3 ||
    !options.every(twoDigits) ||
    new Set(options).size !== 3 ||
    !options.includes(b.correct)
  ) {
    throw HttpError.of(422, "MISSING_FIELD", "options");
  }
  const expiresAt = b.expiresAt;
  if (typeof expiresAt !== "number" || !Number.isFinite(expiresAt) || expiresAt <= now) {
    throw HttpError.of(422, "MISSING_FIELD", "expiresAt");
  }
  return { machineId, machineName, correct: b.correct, options: [...options], expiresAt };
}

function machineOf(body: unknown): Omit<MachineWire, "online"> {
  const b = objectBody(body);
  return {
    id: machineIdOf(b, "id"),
    name: shortText(b, "name"),
    os: shortText(b, "os"),
    version: shortText(b, "version"),
  };
}

interface ChallengeRow {
  machine_id: string;
  machine_name: string;
  correct: number;
  options: string;
  expires_at: number;
}

function challengeWire(row: ChallengeRow): ChallengeWire {
  return {
    machineId: row.machine_id,
    machineName: row.machine_name,
    correct: row.correct,
    options: JSON.parse(row.options) as number[],
    expiresAt: row.expires_at,
  };
}

/** One pending challenge per account and machine; a new one replaces the previous. */
class ChallengeStore {
  constructor(
    private readonly db: Db,
    private readonly now: () => number,
  ) {}

  save(owner: string, c: ChallengeWire): void {
    this.db
      .prepare(
        `INSERT INTO pairing_challenges (owner, machine_id, machine_name, correct, options,
           expires_at)
         VALUES (?, ?, ?, ?, ?, ?)
         ON CONFLICT (owner, machine_id) DO UPDATE SET machine_name = excluded.machine_name,
           correct = excluded.correct, options = excluded.options,
           expires_at = excluded.expires_at`,
      )
      .run(owner, c.machineId, c.machineName, c.correct, JSON.stringify(c.options), c.expiresAt);
  }

  private row(owner: string, machineId: string): ChallengeRow | undefined {
    return this.db
      .prepare(
        `SELECT machine_id, machine_name, correct, options, expires_at
         FROM pairing_challenges WHERE owner = ? AND machine_id = ?`,
      )
      .get(owner, machineId) as ChallengeRow | undefined;
  }

  /** The live challenge; an expired one is no longer anyone's to see. */
  get(owner: string, machineId: string): ChallengeWire | null {
    const row = this.row(owner, machineId);
    return row && this.now() < row.expires_at ? challengeWire(row) : null;
  }

  /** Judged and settled in one transaction, so two guesses cannot both pair. */
  guess(owner: string, machineId: string, value: number): GuessResult {
    return this.db.transaction((): GuessResult => {
      const row = this.row(owner, machineId);
      if (!row) return "no-challenge";
      if (this.now() >= row.expires_at) {
        this.clear(owner, machineId);
        return "expired";
      }
      if (value !== row.correct) return "wrong";
      this.clear(owner, machineId);
      return "paired";
    })();
  }

  clear(owner: string, machineId: string): void {
    this.db
      .prepare("DELETE FROM pairing_challenges WHERE owner = ? AND machine_id = ?")
      .run(owner, machineId);
  }
}

/** The computers of each account, with when each last announced itself. */
class MachineStore {
  constructor(
    private readonly db: Db,
    private readonly now: () => number,
  ) {}

  register(owner: string, m: Omit<MachineWire, "online">): void {
    this.db
      .prepare(
        `INSERT INTO machines (owner, id, name, os, version, seen_at)
         VALUES (@owner, @id, @name, @os, @version, @at)
         ON CONFLICT (owner, id) DO UPDATE SET name = excluded.name, os = excluded.os,
           version = excluded.version, seen_at = excluded.seen_at`,
      )
      .run({ owner, ...m, at: this.now() });
  }

  list(owner: string): MachineWire[] {
    const rows = this.db
      .prepare("SELECT id, name, os, version, seen_at FROM machines WHERE owner = ? ORDER BY id")
      .all(owner) as (Omit<MachineWire, "online"> & { seen_at: number })[];
    const now = this.now();
    return rows.map(({ seen_at, ...m }) => ({ ...m, online: now - seen_at < MACHINE_ONLINE_MS }));
  }

  unregister(owner: string, id: string): void {
    this.db.prepare("DELETE FROM machines WHERE owner = ? AND id = ?").run(owner, id);
  }
}

/** Pairing a phone with a computer of the same account, and the account's computers. */
export const pairingFamily: Family = {
  name: "pairing",
  migrations: [
    {
      id: "pairing-001",
      sql: `
        CREATE TABLE pairing_challenges (
          owner TEXT NOT NULL,
          machine_id TEXT NOT NULL,
          machine_name TEXT NOT NULL,
          correct INTEGER NOT NULL,
          options TEXT NOT NULL,
          expires_at INTEGER NOT NULL,
          PRIMARY KEY (owner, machine_id)
        );
        CREATE TABLE machines (
          owner TEXT NOT NULL,
          id TEXT NOT NULL,
          name TEXT NOT NULL,
          os TEXT NOT NULL,
          version TEXT NOT NULL,
          seen_at INTEGER NOT NULL,
          PRIMARY KEY (owner, id)
        );
      `,
    },
  ],
  routes: ({ db, now }) => {
    const challenges = new ChallengeStore(db, now);
    const machines = new MachineStore(db, now);
    const challenge = `${BASE}/pairing-challenges/:machine`;
    const machine = `${BASE}/machines/:machine`;
    return [
      {
        method: "POST",
        path: `${BASE}/pairing-challenges`,
        operation: "pairing.challenge.save",
        auth: "user",
        handle: ({ body, principal }) => {
          const owner = ownerKey(userOf(principal));
          const saved = challengeOf(body, now());
          challenges.save(owner, saved);
          return { body: saved };
        },
      },
      {
        method: "GET",
        path: challenge,
        operation: "pairing.challenge.get",
        auth: "user",
        handle: ({ params, principal }) => {
          const owner = ownerKey(userOf(principal));
          const found = challenges.get(owner, machineIdParam(params.machine));
          return { body: found ? { challenge: found } : {} };
        },
      },
      {
        method: "POST",
        path: `${challenge}/guess`,
        operation: "pairing.challenge.guess",
        auth: "user",
        handle: ({ params, body, principal }) => {
          const owner = ownerKey(userOf(principal));
          const machineId = machineIdParam(params.machine);
          const value = objectBody(body).value;
          if (typeof value !== "number" || !Number.isFinite(value)) {
            throw HttpError.of(422, "MISSING_FIELD", "value");
          }
          return { body: { result: challenges.guess(owner, machineId, value) } };
        },
      },
      {
        method: "DELETE",
        path: challenge,
        operation: "pairing.challenge.clear",
        auth: "user",
        handle: ({ params, principal }) => {
          challenges.clear(ownerKey(userOf(principal)), machineIdParam(params.machine));
          return {};
        },
      },
      {
        method: "PUT",
        path: `${BASE}/machines`,
        operation: "machines.register",
        auth: "user",
        handle: ({ body, principal }) => {
          machines.register(ownerKey(userOf(principal)), machineOf(body));
          return {};
        },
      },
      {
        method: "GET",
        path: `${BASE}/machines`,
        operation: "machines.list",
        auth: "user",
        handle: ({ principal }) => ({
          body: { machines: machines.list(ownerKey(userOf(principal))) },
        }),
      },
      {
        method: "DELETE",
        path: machine,
        operation: "machines.unregister",
        auth: "user",
        handle: ({ params, principal }) => {
          machines.unregister(ownerKey(userOf(principal)), machineIdParam(params.machine));
          return {};
        },
      },
    ];
  },
};
