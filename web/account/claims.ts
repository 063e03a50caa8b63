import { jwtDecode } from "jwt-decode";

/** What the application reads of an access token; the signature is the service's business. */
export interface AccessTokenClaims {
  uid?: string;
  sub?: string;
  pid?: string;
  wid?: string;
  scope?: string;
  exp?: number;
}

/** The claims of a token, or null when its payload cannot be decoded. Non-text claims are dropped. */
export function decodeAccessToken(token: string): AccessTokenClaims | null {
  let payload: unknown;
  try {
    payload = jwtDecode(token);
  } catch {
    return null;
  }
  if (typeof payload !== "object" || payload === null) return null;
  const raw = payload as Record<string, unknown>;
  const text = (key: string) => (typeof raw[key] === "string" ? (raw[key] as string) : undefined);
  return {
    uid: text("uid"),
    sub: text("sub"),
    pid: text("pid"),
    wid: text("wid"),
    scope: text("scope"),
    exp: typeof raw.exp === "number" ? raw.exp : undefined,
  };
}

/**
 * Whether the token's expiry is less than 15 s away. A token whose payload cannot be read, or
 * that has no numeric `exp`, counts as not expiring.
 */
export function isTokenExpiring(token: string, now = Date.now()): boolean {
  try {
    const segment = token.split(".")[1];
    if (segment === undefined) return false;
    const base64 = segment.replace(/-/g, "+").replace(/_/g, "/");
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const { exp } = JSON.parse(new TextDecoder().decode(bytes)) as { exp?: unknown };
    return typeof exp === "number" && exp * 1000 < now + 15_000;
  } catch {
    return false;
  }
}
