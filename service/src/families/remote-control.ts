import { ownerKey } from "../auth/principal.js";
import { userOf } from "../auth/sessions.js";
import type { Family } from "../context.js";
import type { Db } from "../db.js";
import { HttpError } from "../http/errors.js";
import { isObject, machineIdOf, machineIdParam, requireText } from "../http/fields.js";

const MAILBOX = "/api/v1/voice-recognition/remote-control";
/**
 * How long a command waits for its computer. Counted from its arrival here, not from the
 * phone's `sentAt`, whose clock may be off: a computer that starts later must not paste a
 * stale dictation into whatever has the focus.
 */
export const COMMAND_LIFETIME_MS = 60_000;
const MAX_ID = 200;

/**
 * The phones' commands per account and machine. The computer checks each command's fields
 * when it reads it; here only what files it (its id and machine) must hold.
 */
class Mailbox {
  constructor(
    private readonly db: Db,
    private readonly now: () => number,
  ) {}

  /** Commands past their lifetime go, so a machine that never drains holds no backlog. */
  private dropStale(owner: string): void {
    this.db
      .prepare("DELETE FROM remote_commands WHERE owner = ? AND received_at < ?")
      .run(owner, this.now() - COMMAND_LIFETIME_MS);
  }

  /** A command sent again with the same id (a retried request) is kept once. */
  publish(owner: string, machineId: string, id: string, command: object): void {
    this.dropStale(owner);
    this.db
      .prepare(
        `INSERT OR IGNORE INTO remote_commands (owner, machine_id, id, command, received_at)
         VALUES (?, ?, ?, ?, ?)`,
      )
      .run(owner, machineId, id, JSON.stringify(command), this.now());
  }

  /** The waiting commands in publication order, removed as they are given: each goes out once. */
  drain(owner: string, machineId: string): unknown[] {
    return this.db.transaction(() => {
      this.dropStale(owner);
      const rows = this.db
        .prepare(
          `DELETE FROM remote_commands WHERE owner = ? AND machine_id = ?
           RETURNING seq, command`,
        )
        .all(owner, machineId) as { seq: number; command: string }[];
      return rows.sort((a, b) => a.seq - b.seq).map((row) => JSON.parse(row.command) as unknown);
    })();
  }
}

/** The mailbox through which a paired phone drives its computer. */
export const remoteControlFamily: Family = {
  name: "remote-control",
  migrations: [
    {
      id: "remote-control-001",
      sql: `
        CREATE TABLE remote_commands (
          seq INTEGER PRIMARY KEY AUTOINCREMENT,
          owner TEXT NOT NULL,
          machine_id TEXT NOT NULL,
          id TEXT NOT NULL,
          command TEXT NOT NULL,
          received_at INTEGER NOT NULL,
          UNIQUE (owner, machine_id, id)
        );
      `,
    },
  ],
  routes: ({ db, now }) => {
    const mailbox = new Mailbox(db, now);
    return [
      {
        method: "POST",
        path: MAILBOX,
        operation: "remote-control.publish",
        auth: "user",
        handle: ({ body, principal }) => {
          const owner = ownerKey(userOf(principal));
          if (!isObject(body)) throw HttpError.of(422, "BODY_NOT_OBJECT");
          const id = requireText(body, "id");
          if (id.length > MAX_ID) throw HttpError.of(422, "MISSING_FIELD", "id");
          mailbox.publish(owner, machineIdOf(body, "machineId"), id, body);
          return {};
        },
      },
      {
        method: "GET",
        path: `${MAILBOX}/:machine`,
        operation: "remote-control.drain",
        auth: "user",
        handle: ({ params, principal }) => {
          const owner = ownerKey(userOf(principal));
          return { body: { commands: mailbox.drain(owner, machineIdParam(params.machine)) } };
        },
      },
    ];
  },
};
