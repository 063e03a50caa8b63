import { createHmac, randomBytes, randomUUID, timingSafeEqual } from "node:crypto";
import { closeSync, openSync, readFileSync, writeSync } from "node:fs";
import { join } from "node:path";
import { decodeBase64 } from "../voice/wav.js";

/**
 * JSON Web Tokens signed with HMAC-SHA256. The key is made at the first start and kept in the
 * data directory (mode 0600), so tokens survive restarts and no key lives in the code.
 */

export type TokenType = "access" | "refresh";

export interface AccessClaims {
  type: "access";
  uid: string;
  sub: string;
  pid: string;
  wid: string | null;
  scope?: string;
  /** Login session the token belongs to. */
  sid: string;
  iat: number;
  exp: number;
  jti: string;
}

export interface RefreshClaims {
  type: "refresh";
  uid: string;
  sid: string;
  iat: number;
  exp: number;
  jti: string;
}

export type VerifyResult<T> = { ok: true; claims: T } | { ok: false; expired: boolean };

const KEY_FILE = "jwt-signing.key";
const KEY_BYTES = 32;

export function loadOrCreateSigningKey(dataDir: string): Buffer {
  const path = join(dataDir, KEY_FILE);
  try {
    // "wx": of two services starting on one directory, exactly one writes the key.
    const fd = openSync(path, "wx", 0o600);
    try {
      writeSync(fd, randomBytes(KEY_BYTES).toString("base64") + "\n");
    } finally {
      closeSync(fd);
    }
  } catch (err) {
    if ((err as NodeJS.ErrnoException).code !== "EEXIST") throw err;
  }
  // A damaged key must stop the start: signing with whatever it decodes to would end every
  // session without a word.
  const key = decodeBase64(readFileSync(path, "utf8").trim());
  if (key?.length !== KEY_BYTES) {
    throw new Error(
      `signing key ${path} is damaged: ${KEY_BYTES} bytes in base64 expected (moving it aside makes a new key and ends every session)`,
    );
  }
  return key;
}

const HEADER = Buffer.from(JSON.stringify({ alg: "HS256", typ: "JWT" })).toString("base64url");

export class TokenService {
  constructor(
    private readonly key: Buffer,
    private readonly now: () => number = Date.now,
  ) {}

  private sign(payload: object): string {
    const body = Buffer.from(JSON.stringify(payload)).toString("base64url");
    const signature = createHmac("sha256", this.key).update(`${HEADER}.${body}`).digest();
    return `${HEADER}.${body}.${signature.toString("base64url")}`;
  }

  private times(ttlS: number) {
    const iat = Math.floor(this.now() / 1000);
    return { iat, exp: iat + ttlS };
  }

  issueAccess(claims: Omit<AccessClaims, "type" | "iat" | "exp" | "jti">, ttlS: number): string {
    const { scope, ...rest } = claims;
    const payload: AccessClaims = {
      type: "access",
      ...rest,
      ...this.times(ttlS),
      jti: randomUUID(),
    };
    if (scope) payload.scope = scope;
    return this.sign(payload);
  }

  issueRefresh(uid: string, sid: string, jti: string, ttlS: number): string {
    const payload: RefreshClaims = { type: "refresh", uid, sid, ...this.times(ttlS), jti };
    return this.sign(payload);
  }

  verifyAccess(token: string): VerifyResult<AccessClaims> {
    return this.verify(token, "access") as VerifyResult<AccessClaims>;
  }

  verifyRefresh(token: string): VerifyResult<RefreshClaims> {
    return this.verify(token, "refresh") as VerifyResult<RefreshClaims>;
  }

  /** Checks the algorithm, the signature, the token type and the expiry. */
  private verify(token: string, type: TokenType): VerifyResult<AccessClaims | RefreshClaims> {
    const fail = { ok: false as const, expired: false };
    const parts = token.split(".");
    if (parts.length !== 3) return fail;
    const [header, body, signature] = parts as [string, string, string];
    const header64 = /^[A-Za-z0-9_-]+$/;
    if (!header64.test(header) || !header64.test(body) || !header64.test(signature)) return fail;
    const expected = createHmac("sha256", this.key).update(`${header}.${body}`).digest();
    const given = Buffer.from(signature, "base64url");
    if (given.length !== expected.length || !timingSafeEqual(given, expected)) return fail;
    let parsedHeader: unknown;
    let claims: Record<string, unknown>;
    try {
      parsedHeader = JSON.parse(Buffer.from(header, "base64url").toString("utf8"));
      claims = JSON.parse(Buffer.from(body, "base64url").toString("utf8"));
    } catch {
      return fail;
    }
    if ((parsedHeader as { alg?: unknown })?.alg !== "HS256") return fail;
    if (typeof claims !== "object" || claims === null || claims.type !== type) return fail;
    if (typeof claims.uid !== "string" || typeof claims.sid !== "string") return fail;
    if (typeof claims.jti !== "string" || typeof claims.exp !== "number") return fail;
    if (claims.exp * 1000 <= this.now()) return { ok: false, expired: true };
    return { ok: true, claims: claims as unknown as AccessClaims | RefreshClaims };
  }
}
