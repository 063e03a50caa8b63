import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ACCOUNT_MIGRATIONS, AccountStore } from "../src/accounts/store.js";
import { type Db, migrate, openDatabase } from "../src/db.js";

describe("refresh tokens", () => {
  let dir: string;
  let db: Db;
  let clock: number;
  let store: AccountStore;
  let session: string;

  beforeEach(() => {
    dir = mkdtempSync(join(tmpdir(), "orvane-accounts-"));
    db = openDatabase(dir);
    migrate(db, ACCOUNT_MIGRATIONS);
    clock = 1_000_000;
    store = new AccountStore(db, () => clock);
    const { user } = store.createUser({ email: "a@b.test", workspaces: [] });
    session = store.openLoginSession(user.id, null, null);
  });
  afterEach(() => {
    db.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it.each([
    ["again within the grace", 30_000, true],
    ["again at the end of the grace", 60_000, true],
    ["again after the grace", 60_001, false],
  ])("answers a spent token %s: %s", (_, later, accepted) => {
    const jti = store.addRefreshToken(session, 3_600);
    expect(store.useRefreshToken(jti, session, 60_000).ok).toBe(true);
    clock += later;
    expect(store.useRefreshToken(jti, session, 60_000)).toMatchObject(
      accepted ? { ok: true } : { ok: false, reason: "used" },
    );
  });

  it("counts the grace from the first use, not from the latest", () => {
    const jti = store.addRefreshToken(session, 3_600);
    store.useRefreshToken(jti, session, 60_000);
    clock += 50_000;
    expect(store.useRefreshToken(jti, session, 60_000).ok).toBe(true);
    clock += 20_000;
    expect(store.useRefreshToken(jti, session, 60_000)).toMatchObject({
      ok: false,
      reason: "used",
    });
  });

  it("still refuses another session's token, and an expired one", () => {
    const other = store.openLoginSession(
      store.createUser({ email: "c@d.test", workspaces: [] }).user.id,
      null,
      null,
    );
    const jti = store.addRefreshToken(session, 60);
    expect(store.useRefreshToken(jti, other, 60_000)).toMatchObject({
      ok: false,
      reason: "unknown",
    });
    clock += 61_000;
    expect(store.useRefreshToken(jti, session, 60_000)).toMatchObject({
      ok: false,
      reason: "expired",
    });
  });
});
