import type { IncomingHttpHeaders } from "node:http";
import { bearerOf, type SessionService } from "../auth/sessions.js";
import type { Family } from "../context.js";
import type { Db } from "../db.js";
import { HttpError } from "../http/errors.js";
import { bodyObject, oneOf, requireText } from "../http/fields.js";

const REPORT_TYPES = ["suggestion", "bug", "question"] as const;

/** Who sent a report, as far as its headers tell. */
export type ReportSender =
  | { kind: "user"; user_id: string; email: string }
  | { kind: "anonymous"; anon_id: string }
  | { kind: "none" };

export interface KeptReport {
  /** The body as it came, keys in their order. */
  report: unknown;
  sender: ReportSender;
  received_at: string;
}

interface ReportRow {
  body: string;
  sender_kind: ReportSender["kind"];
  sender_id: string | null;
  sender_email: string | null;
  received_at: number;
}

/**
 * A report is welcome with or without a session, so only a bearer that does not hold is refused:
 * an unknown anonymous id just leaves the report without a sender.
 */
function senderOf(sessions: SessionService, headers: IncomingHttpHeaders): ReportSender {
  const bearer = bearerOf(headers.authorization);
  if (bearer !== undefined) {
    const user = sessions.userFromAccessToken(bearer);
    return { kind: "user", user_id: user.userId, email: user.email };
  }
  const anonHeader = headers["x-anonymous-session-id"];
  const anonId = typeof anonHeader === "string" ? anonHeader.trim() : "";
  if (anonId === "") return { kind: "none" };
  try {
    return { kind: "anonymous", anon_id: sessions.anonymous(anonId).anonId };
  } catch (err) {
    if (err instanceof HttpError) return { kind: "none" };
    throw err;
  }
}

function senderRow(sender: ReportSender) {
  if (sender.kind === "user") return { id: sender.user_id, email: sender.email };
  if (sender.kind === "anonymous") return { id: sender.anon_id, email: null };
  return { id: null, email: null };
}

function senderOfRow(row: ReportRow): ReportSender {
  if (row.sender_kind === "user") {
    return { kind: "user", user_id: row.sender_id ?? "", email: row.sender_email ?? "" };
  }
  if (row.sender_kind === "anonymous") return { kind: "anonymous", anon_id: row.sender_id ?? "" };
  return { kind: "none" };
}

/** Every report received, oldest first. */
export function listFeedbackReports(db: Db): KeptReport[] {
  const rows = db
    .prepare(
      `SELECT body, sender_kind, sender_id, sender_email, received_at
       FROM feedback_reports ORDER BY id`,
    )
    .all() as ReportRow[];
  return rows.map((row) => ({
    report: JSON.parse(row.body) as unknown,
    sender: senderOfRow(row),
    received_at: new Date(row.received_at).toISOString(),
  }));
}

/** Suggestions, bug reports and questions of the users, signed in or not. */
export const feedbackFamily: Family = {
  name: "feedback",
  migrations: [
    {
      id: "feedback-001",
      sql: `
        CREATE TABLE feedback_reports (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          body TEXT NOT NULL,
          sender_kind TEXT NOT NULL,
          sender_id TEXT,
          sender_email TEXT,
          received_at INTEGER NOT NULL
        );
      `,
    },
  ],
  routes: ({ db, sessions, now }) => [
    {
      method: "POST",
      path: "/api/v1/webhook/reports",
      operation: "feedback.report",
      // The sender is read by the handler: no session at all is a valid sender too.
      auth: "none",
      handle: ({ body, headers }) => {
        const sender = senderOf(sessions, headers);
        const report = bodyObject(body);
        oneOf(report, "report_type", REPORT_TYPES);
        requireText(report, "context");
        const { id, email } = senderRow(sender);
        db.prepare(
          `INSERT INTO feedback_reports (body, sender_kind, sender_id, sender_email, received_at)
           VALUES (?, ?, ?, ?, ?)`,
        ).run(JSON.stringify(report), sender.kind, id, email, now());
        return { status: 201, body: { received: true } };
      },
    },
  ],
};
