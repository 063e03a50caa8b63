import Database from "better-sqlite3";
import { closeSync, openSync } from "node:fs";
import { join } from "node:path";

export type Db = Database.Database;

/** One schema step of a family, applied once and remembered by its id. */
export interface Migration {
  id: string;
  sql: string;
}

export function openDatabase(dataDir: string): Db {
  const path = join(dataDir, "service.sqlite3");
  let db: Db | undefined;
  try {
    // Made here, for its owner only, before SQLite makes it with the default mode; the journal
    // files SQLite adds take the database's mode.
    closeSync(openSync(path, "a", 0o600));
    db = new Database(path);
    db.pragma("journal_mode = WAL");
    db.pragma("foreign_keys = ON");
    db.pragma("busy_timeout = 5000");
    db.exec(`CREATE TABLE IF NOT EXISTS schema_migrations (
      id TEXT PRIMARY KEY,
      applied_at INTEGER NOT NULL
    )`);
    return db;
  } catch (err) {
    db?.close();
    // SQLite's own words ("file is not a database") do not say which file.
    throw new Error(`${path}: ${(err as Error).message}`);
  }
}

/** Applies, in order, the migrations not applied yet; each one in its own transaction. */
export function migrate(db: Db, migrations: Migration[]): void {
  const applied = new Set(
    db
      .prepare("SELECT id FROM schema_migrations")
      .all()
      .map((row) => (row as { id: string }).id),
  );
  const record = db.prepare("INSERT INTO schema_migrations (id, applied_at) VALUES (?, ?)");
  for (const migration of migrations) {
    if (applied.has(migration.id)) continue;
    db.transaction(() => {
      db.exec(migration.sql);
      record.run(migration.id, Date.now());
    })();
  }
}
