import { randomBytes, randomUUID } from "node:crypto";
import type { Db, Migration } from "../db.js";

export const ACCOUNT_MIGRATIONS: Migration[] = [
  {
    id: "accounts-001",
    sql: `
      CREATE TABLE users (
        id TEXT PRIMARY KEY,
        email TEXT NOT NULL UNIQUE,
        professional_id TEXT NOT NULL UNIQUE,
        first_name TEXT,
        last_name TEXT,
        avatar_url TEXT,
        created_at INTEGER NOT NULL
      );
      CREATE TABLE workspaces (
        id TEXT PRIMARY KEY,
        professional_id TEXT NOT NULL REFERENCES users (professional_id),
        name TEXT NOT NULL,
        workspace_type TEXT NOT NULL,
        created_at INTEGER NOT NULL
      );
      CREATE INDEX workspaces_by_professional ON workspaces (professional_id);
      -- A login session is one sign-in of one device; its refresh tokens rotate.
      CREATE TABLE login_sessions (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users (id),
        workspace_id TEXT REFERENCES workspaces (id),
        scope TEXT,
        created_at INTEGER NOT NULL,
        revoked_at INTEGER
      );
      CREATE TABLE refresh_tokens (
        jti TEXT PRIMARY KEY,
        session_id TEXT NOT NULL REFERENCES login_sessions (id),
        expires_at INTEGER NOT NULL,
        used_at INTEGER
      );
      CREATE TABLE anonymous_sessions (
        id TEXT PRIMARY KEY,
        created_at INTEGER NOT NULL,
        last_seen_at INTEGER NOT NULL
      );
    `,
  },
];

export interface UserRow {
  id: string;
  email: string;
  professional_id: string;
  first_name: string | null;
  last_name: string | null;
  avatar_url: string | null;
}

export interface WorkspaceRow {
  id: string;
  name: string;
  workspace_type: string;
}

export interface LoginSessionRow {
  id: string;
  user_id: string;
  workspace_id: string | null;
  scope: string | null;
  revoked_at: number | null;
}

export interface NewUser {
  email: string;
  firstName?: string | null;
  lastName?: string | null;
  avatarUrl?: string | null;
  workspaces: { name: string; type: string }[];
}

export type RefreshUse =
  | { ok: true; session: LoginSessionRow }
  | { ok: false; reason: "unknown" | "used" | "expired" | "revoked" };

export class AccountStore {
  constructor(
    private readonly db: Db,
    private readonly now: () => number = Date.now,
  ) {}

  createUser(input: NewUser): { user: UserRow; workspaces: WorkspaceRow[] } {
    const at = this.now();
    const user: UserRow = {
      id: randomUUID(),
      email: input.email,
      professional_id: randomUUID(),
      first_name: input.firstName ?? null,
      last_name: input.lastName ?? null,
      avatar_url: input.avatarUrl ?? null,
    };
    const workspaces = input.workspaces.map((w) => ({
      id: randomUUID(),
      name: w.name,
      workspace_type: w.type,
    }));
    this.db.transaction(() => {
      this.db
        .prepare(
          `INSERT INTO users (id, email, professional_id, first_name, last_name, avatar_url, created_at)
           VALUES (@id, @email, @professional_id, @first_name, @last_name, @avatar_url, @at)`,
        )
        .run({ ...user, at });
      const insert = this.db.prepare(
        `INSERT INTO workspaces (id, professional_id, name, workspace_type, created_at)
         VALUES (?, ?, ?, ?, ?)`,
      );
      for (const w of workspaces)
        insert.run(w.id, user.professional_id, w.name, w.workspace_type, at);
    })();
    return { user, workspaces };
  }

  userById(id: string): UserRow | undefined {
    return this.db
      .prepare(
        "SELECT id, email, professional_id, first_name, last_name, avatar_url FROM users WHERE id = ?",
      )
      .get(id) as UserRow | undefined;
  }

  userByEmail(email: string): UserRow | undefined {
    return this.db.prepare("SELECT id FROM users WHERE email = ?").get(email) as
      UserRow | undefined;
  }

  workspacesOf(professionalId: string): WorkspaceRow[] {
    return this.db
      .prepare(
        `SELECT id, name, workspace_type FROM workspaces WHERE professional_id = ?
         ORDER BY created_at, rowid`,
      )
      .all(professionalId) as WorkspaceRow[];
  }

  workspaceOf(professionalId: string, workspaceId: string): WorkspaceRow | undefined {
    return this.db
      .prepare(
        "SELECT id, name, workspace_type FROM workspaces WHERE professional_id = ? AND id = ?",
      )
      .get(professionalId, workspaceId) as WorkspaceRow | undefined;
  }

  openLoginSession(userId: string, workspaceId: string | null, scope: string | null): string {
    const id = randomUUID();
    this.db
      .prepare(
        `INSERT INTO login_sessions (id, user_id, workspace_id, scope, created_at)
         VALUES (?, ?, ?, ?, ?)`,
      )
      .run(id, userId, workspaceId, scope, this.now());
    return id;
  }

  loginSession(id: string): LoginSessionRow | undefined {
    return this.db
      .prepare(
        "SELECT id, user_id, workspace_id, scope, revoked_at FROM login_sessions WHERE id = ?",
      )
      .get(id) as LoginSessionRow | undefined;
  }

  updateLoginSession(id: string, change: { workspaceId?: string; scope?: string }): void {
    if (change.workspaceId !== undefined) {
      this.db
        .prepare("UPDATE login_sessions SET workspace_id = ? WHERE id = ?")
        .run(change.workspaceId, id);
    }
    if (change.scope !== undefined) {
      this.db.prepare("UPDATE login_sessions SET scope = ? WHERE id = ?").run(change.scope, id);
    }
  }

  /** Records a new refresh token of a session; returns its id. */
  addRefreshToken(sessionId: string, ttlS: number): string {
    const jti = randomUUID();
    this.db
      .prepare("INSERT INTO refresh_tokens (jti, session_id, expires_at) VALUES (?, ?, ?)")
      .run(jti, sessionId, this.now() + ttlS * 1000);
    return jti;
  }

  /**
   * Spends a refresh token: each one is good for one refresh, and again within `reuseGraceMs`
   * of that first use (its answer may have been lost, or another window of the installation
   * refreshed the same pair at the same moment). Later it is refused, but the session stays
   * open: one stale copy of the pair must not sign the others out.
   */
  useRefreshToken(jti: string, sessionId: string, reuseGraceMs = 0): RefreshUse {
    return this.db.transaction((): RefreshUse => {
      const row = this.db
        .prepare("SELECT session_id, expires_at, used_at FROM refresh_tokens WHERE jti = ?")
        .get(jti) as { session_id: string; expires_at: number; used_at: number | null } | undefined;
      if (!row || row.session_id !== sessionId) return { ok: false, reason: "unknown" };
      if (row.used_at !== null && this.now() - row.used_at > reuseGraceMs) {
        return { ok: false, reason: "used" };
      }
      if (row.expires_at <= this.now()) return { ok: false, reason: "expired" };
      const session = this.loginSession(sessionId);
      if (!session) return { ok: false, reason: "unknown" };
      if (session.revoked_at !== null) return { ok: false, reason: "revoked" };
      if (row.used_at === null) {
        this.db.prepare("UPDATE refresh_tokens SET used_at = ? WHERE jti = ?").run(this.now(), jti);
      }
      return { ok: true, session };
    })();
  }

  createAnonymousSession(): { id: string; createdAt: number } {
    // The id is the session's only credential: 192 random bits.
    const id = randomBytes(24).toString("base64url");
    const at = this.now();
    this.db
      .prepare("INSERT INTO anonymous_sessions (id, created_at, last_seen_at) VALUES (?, ?, ?)")
      .run(id, at, at);
    return { id, createdAt: at };
  }

  /** Whether the anonymous session is known and used within its lifetime; a use extends it. */
  touchAnonymousSession(id: string, ttlS: number): boolean {
    const at = this.now();
    const result = this.db
      .prepare("UPDATE anonymous_sessions SET last_seen_at = ? WHERE id = ? AND last_seen_at > ?")
      .run(at, id, at - ttlS * 1000);
    return result.changes === 1;
  }

  listAnonymousSessions(): { id: string; created_at: number }[] {
    return this.db
      .prepare("SELECT id, created_at FROM anonymous_sessions ORDER BY created_at, rowid")
      .all() as { id: string; created_at: number }[];
  }
}
